// The scratch a content delta's decoding needs: declared per blob by the builder, counted by the
// free-space check before the first write, a limit while decoding, and kept in the work folder,
// which no outcome leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "apply_fixture.h"
#include "faulty_file_system.h"
#include "patchapply/posix_file_system.h"
#include "patchformat/patch_reader.h"

namespace vxapply::testing {
namespace {

constexpr const char* kSeenThrough = "strings.txt.gz";

// The blob that makes kSeenThrough from the old release, in a manifest of the game's patch.
vxpatch::BlobInfo& blobOf(vxpatch::Manifest& m) {
  for (vxpatch::Entry& e : m.entries)
    if (e.path == kSeenThrough) return m.blobs[e.oldStates[0].blob];
  throw std::logic_error("no such entry");
}

uint64_t declaredScratch() {
  vxpatch::MemoryByteSource source(gamePatch());
  vxpatch::PatchReader reader(source);
  vxpatch::Manifest m = reader.manifest();
  return blobOf(m).scratch;
}

// Every file system call the run makes, named, so what it did in the work folder can be told.
std::vector<std::string> callsOfARun(const std::vector<uint8_t>& patch, ApplyResult& result) {
  TempFolder folder;
  writeTree(folder.path(), oldGame());
  PosixFileSystem posix(folder.path().string());
  FaultyFileSystem counting(posix);
  Recorder recorder;
  result = applyTo(folder.path(), patch, recorder, &counting);
  EXPECT_EQ(readTree(folder.path()), withParents(result.ok() ? newGame() : oldGame()));
  return counting.log();
}

size_t countOf(const std::vector<std::string>& calls, const std::string& prefix) {
  return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

TEST(ScratchSpace, TheDeclaredScratchIsALimitAndEveryScratchFileGoes) {
  ASSERT_GT(declaredScratch(), 0u);
  struct Case {
    int64_t change;  // to the declared scratch
    ResultCode result;
  };
  for (const Case& c : {Case{0, ResultCode::Ok}, Case{-1, ResultCode::WrongResult}}) {
    SCOPED_TRACE(c.change);
    std::vector<uint8_t> patch =
        buildEditedPatch({oldGame()}, newGame(), [&](vxpatch::Manifest& m) { blobOf(m).scratch += c.change; });
    ApplyResult result;
    std::vector<std::string> calls = callsOfARun(patch, result);
    EXPECT_EQ(result.code, c.result) << result.message;
    size_t made = countOf(calls, "create .vxupdate-work/scratch-");
    EXPECT_GT(made, 0u);
    EXPECT_EQ(countOf(calls, "remove .vxupdate-work/scratch-"), made);
  }
}

// A delta that declares more scratch than the drive has room for stops the run before it begins.
TEST(ScratchSpace, TheFreeSpaceCheckCountsTheDeclaredScratch) {
  constexpr uint64_t kFree = uint64_t(512) << 20;  // far more than the new files and the journal
  for (uint64_t declared : {declaredScratch(), uint64_t(1) << 30}) {
    SCOPED_TRACE(declared);
    std::vector<uint8_t> patch =
        buildEditedPatch({oldGame()}, newGame(), [&](vxpatch::Manifest& m) { blobOf(m).scratch = declared; });
    TempFolder game;
    writeTree(game.path(), oldGame());
    PosixFileSystem posix(game.path().string());
    FaultyFileSystem tight(posix);
    tight.reportFreeSpace(kFree);
    Recorder recorder;
    ApplyResult result = applyTo(game.path(), patch, recorder, &tight);
    bool fits = declared < kFree / 2;
    EXPECT_EQ(result.code, fits ? ResultCode::Ok : ResultCode::NotEnoughSpace) << result.message;
    if (!fits) {
      EXPECT_EQ(recorder.count("begin"), 0u);
    }
    EXPECT_EQ(readTree(game.path()), withParents(fits ? newGame() : oldGame()));
  }
}

}  // namespace
}  // namespace vxapply::testing
