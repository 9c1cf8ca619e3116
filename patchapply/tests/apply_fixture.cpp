/*
 * Builds two small game releases as in-memory folder trees, the patch that leads from one to the
 * other, and a run of the applier on a real folder. Each call makes the trees anew, so a test may
 * edit its copy, while the game patch and the gzip sample are built on first use and then shared
 * as constants.
 */
#include "apply_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "patchapply/posix_file_system.h"
#include "tests/support/game_assets.h"

namespace vxapply::testing {

// The seed must not be zero, as xorshift never leaves zero. About one byte in seven comes from the
// generator; the others follow a repeating ramp from 0 to 63.
std::string binaryRelease(size_t size, unsigned release) {
  std::string bytes(size, '\0');
  uint32_t x = 0x9E3779B9u;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x % 7 == 0 ? x >> 8 : i & 0x3F);
  }
  // Edits add up and release 1 has none. Release 2 of 200000 bytes adds 1 at 100, 1097, 2094 and
  // so on, 201 bytes in all; release 3 keeps those and adds 2 at 200, 2194 and on.
  for (unsigned r = 1; r < release; ++r)
    for (size_t i = 100 * r; i < size; i += 997 * r) bytes[i] = static_cast<char>(bytes[i] + r);
  return bytes;
}

// A gzip file of the game's asset kinds: its delta sees through the compression and its decoding
// uses scratch files in the work folder.
const vxtest::AssetPair& gzipAsset() {
  static const vxtest::AssetPair asset = [] {
    for (vxtest::AssetPair& a : vxtest::gameAssets(vxtest::AssetScale::Small))
      if (a.path == "data/strings.txt.gz") return a;
    throw std::logic_error("the game assets have no gzip file");
  }();
  return asset;
}

// In newGame() "swap" and "turn" trade kinds, so the old node has to go before the new one can
// take its name.
Tree oldGame() {
  return {
      {"game.exe", file(binaryRelease(200000, 1))},
      {"readonly.dat", file("read-only data, first release", true)},
      {"unchanged.txt", file("the same in both")},
      {"gone.dll", file(binaryRelease(5000, 1), true)},
      {"oldfolder/a.txt", file("in a folder that goes")},
      {"oldfolder/deep/b.txt", file("deeper in it")},
      {"données/été.txt", file("première version")},
      {"swap", file("a file that becomes a folder")},
      {"turn/x.txt", file("a folder that becomes a file")},
      {"strings.txt.gz", file(std::string(gzipAsset().old.begin(), gzipAsset().old.end()))},
  };
}

Tree newGame() {
  return {
      {"game.exe", file(binaryRelease(200000, 2))},
      {"readonly.dat", file("read-only data, second release")},
      {"unchanged.txt", file("the same in both")},
      {"données/été.txt", file("deuxième version")},
      {"données/新しい.bin", file(binaryRelease(3000, 3))},
      {"added/sub/new.txt", file("made by the update")},
      {"swap/inside.txt", file("now in a folder")},
      {"turn", file("now a file")},
      {"empty", folderNode()},
      {"strings.txt.gz", file(std::string(gzipAsset().fresh.begin(), gzipAsset().fresh.end()))},
  };
}

const std::vector<uint8_t>& gamePatch() {
  static const std::vector<uint8_t> bytes = buildPatch({oldGame()}, newGame());
  return bytes;
}

size_t Recorder::count(const std::string& prefix) const {
  size_t n = 0;
  // Matches the start of a call only: "begin" counts every file begun, "begin game.exe" just that
  // one.
  for (const std::string& call : calls) n += call.compare(0, prefix.size(), prefix) == 0;
  return n;
}

// A file system given as `through` replaces the one made for `folder`, so it must already lead to
// that folder itself.
ApplyResult applyTo(const std::filesystem::path& folder, const std::vector<uint8_t>& patch, ApplyObserver& observer,
                    FileSystem* through) {
  PosixFileSystem posix(folder.string());
  vxpatch::MemoryByteSource source(patch);
  return applyPatch(source, 0, through ? *through : posix, observer);
}

std::vector<uint8_t> keptFileSharingAShortHashWith(const std::string& lookalike) {
  vxpatch::Hash256 prefix = vxpatch::sha256(lookalike.data(), lookalike.size());
  std::fill(prefix.bytes.begin() + vxpatch::kMinKeptHashBytes, prefix.bytes.end(), uint8_t(0));
  return buildEditedPatch({oldGame()}, newGame(), [&](vxpatch::Manifest& m) {
    for (vxpatch::Entry& e : m.entries) {
      if (e.path != "unchanged.txt") continue;
      // A kept file is the same before and after, so its new hash and its old state change
      // together.
      e.newHash = e.oldStates.at(0).hash = prefix;
      e.newHashBytes = e.oldStates.at(0).hashBytes = vxpatch::kMinKeptHashBytes;
      e.newSize = e.oldStates.at(0).size = 0;  // so short a hash lists no size
    }
  });
}

}  // namespace vxapply::testing
