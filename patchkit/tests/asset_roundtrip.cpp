/*
 * Builds a patch from an old and a new asset folder, applies it to a second copy of the old one,
 * and measures the result. The folders must match before any size is read, and then each changed
 * file's blob size is paired with that of a delta encoded directly from the same bytes. A failed
 * step returns its message with no sizes.
 */
#include "asset_roundtrip.h"

#include "cli_runner.h"
#include "codec/delta.h"
#include "patchformat/byte_source.h"
#include "patchformat/patch_reader.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace vxtest {
namespace {

// Counts the bytes and drops them, since just the length of the delta is wanted.
struct CountingSink : vxcodec::OutputStream {
  void write(const uint8_t*, size_t n) override { size += n; }
  uint64_t size = 0;
};

uint64_t plainDeltaSize(const AssetPair& a) {
  CountingSink out;
  vxcodec::encodeDelta(a.old.data(), a.old.size(), a.fresh.data(), a.fresh.size(), out);
  return out.size;
}

}  // namespace

AssetRoundTrip roundTripAssets(AssetScale scale) {
  AssetRoundTrip trip;
  TempFolder dir;
  std::vector<AssetPair> assets = gameAssets(scale);
  writeGameAssets(assets, dir / "old", dir / "new");
  writeGameAssets(assets, dir / "game", dir / "unused");
  Outcome built = patchkit(dir, "build --old " + shellWord(dir / "old") + " --new " + shellWord(dir / "new") +
                                    " --out " + shellWord(dir / "update.vxp"));
  if (built.status != 0) return {"build failed: " + built.err, {}, 0};
  Outcome applied = patchkit(dir, "apply " + shellWord(dir / "update.vxp") + " " + shellWord(dir / "game"));
  if (applied.status != 0) return {"apply failed: " + applied.err, {}, 0};
  if (readTree(dir / "game") != readTree(dir / "new")) return {"the applied folder is not the new release", {}, 0};

  vxpatch::FileByteSource file(dir / "update.vxp");
  vxpatch::PatchReader reader(file);
  trip.patchSize = file.size();
  for (const AssetPair& a : assets) {
    if (a.old == a.fresh) continue;
    const vxpatch::Entry* entry = vxpatch::findEntry(reader.manifest(), a.path);
    // There is one old release, so index 0 is its state.
    if (!entry || !entry->oldStates[0].hasDelta) return {"no delta for " + a.path, {}, 0};
    // The size is that of the whole blob, so files made together each report the same full figure.
    trip.changed[a.path] = {reader.manifest().blobs[entry->oldStates[0].blob].size, plainDeltaSize(a)};
  }
  return trip;
}

}  // namespace vxtest
