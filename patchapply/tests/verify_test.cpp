// Which release a folder is, and what differs from the new one.
#include <gtest/gtest.h>

#include "apply_fixture.h"
#include "patchapply/posix_file_system.h"
#include "patchapply/verify_folder.h"
#include "patchformat/patch_reader.h"

namespace vxapply::testing {
namespace {

TEST(VerifyFolder, TellsOldNewAndNeither) {
  Tree middle = oldGame();
  middle["game.exe"] = file(binaryRelease(200000, 5));
  std::vector<uint8_t> patch = buildPatch({oldGame(), middle}, newGame());
  vxpatch::MemoryByteSource source(patch);
  vxpatch::PatchReader reader(source);

  Tree neither = newGame();
  neither["game.exe"] = file(binaryRelease(200000, 5));  // one file from the middle release
  neither.erase("turn");
  neither["unchanged.txt"] = file("edited");

  struct Case {
    const char* name;
    Tree tree;
    bool isNew;
    std::vector<size_t> oldReleases;
    std::vector<std::string> notNew;
  };
  const std::vector<Case> cases = {
      {"first old release", oldGame(), false, {0}, {}},
      {"second old release", middle, false, {1}, {}},
      {"new release", newGame(), true, {}, {}},
      {"neither", neither, false, {}, {"game.exe", "turn", "unchanged.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeTree(folder.path(), c.tree);
    PosixFileSystem posix(folder.path().string());
    FolderVerdict verdict = verifyFolder(reader.manifest(), posix);
    EXPECT_EQ(verdict.isNew, c.isNew);
    EXPECT_EQ(verdict.oldReleases, c.oldReleases);
    if (c.name == std::string("neither")) {
      ASSERT_EQ(verdict.notNew.size(), 3u);
      std::vector<std::string> paths;
      for (const PathDifference& d : verdict.notNew) paths.push_back(d.path);
      EXPECT_EQ(paths, c.notNew);
      EXPECT_EQ(verdict.notNew[0].found, Found::Old);
      EXPECT_EQ(verdict.notNew[0].releases, std::vector<size_t>{1});
      EXPECT_EQ(verdict.notNew[1].found, Found::Missing);
      EXPECT_EQ(verdict.notNew[2].found, Found::Unknown);
    }
  }
}

// Kept files that each pass their short hash but are not, all together, the ones the patch lists
// make the folder no release: the new one is not told from the old by them, so neither is named.
TEST(VerifyFolder, KeptFilesAreJudgedTogether) {
  const std::string edited = "THE SAME in both";  // as long as the release's: only the hash tells
  struct Case {
    const char* name;
    std::string lookalike, content;
    bool keptFilesChanged;
    std::vector<size_t> oldReleases;
  } cases[] = {
      {"as released", "the same in both", "the same in both", false, {0}},
      {"changed, short hash shared", edited, edited, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> patch = keptFileSharingAShortHashWith(c.lookalike);
    vxpatch::MemoryByteSource source(patch);
    vxpatch::PatchReader reader(source);
    for (Tree tree : {oldGame(), newGame()}) {
      tree["unchanged.txt"] = file(c.content);
      TempFolder folder;
      writeTree(folder.path(), tree);
      PosixFileSystem posix(folder.path().string());
      FolderVerdict verdict = verifyFolder(reader.manifest(), posix);
      EXPECT_EQ(verdict.keptFilesChanged, c.keptFilesChanged);
      bool isNewTree = tree.count("added/sub/new.txt") == 1;
      EXPECT_EQ(verdict.isNew, isNewTree && !c.keptFilesChanged);
      EXPECT_EQ(verdict.oldReleases, isNewTree ? std::vector<size_t>{} : c.oldReleases);
    }
  }
}

// A patch that lists no path tells no folder apart: any folder is "nothing to compare", never
// its new release.
TEST(VerifyFolder, AnEmptyPatchComparesNothing) {
  std::vector<uint8_t> patch = buildPatch({Tree{}}, Tree{});
  vxpatch::MemoryByteSource source(patch);
  vxpatch::PatchReader reader(source);
  for (const Tree& tree : {Tree{}, oldGame(), newGame()}) {
    TempFolder folder;
    writeTree(folder.path(), tree);
    PosixFileSystem posix(folder.path().string());
    FolderVerdict verdict = verifyFolder(reader.manifest(), posix);
    EXPECT_TRUE(verdict.nothingToCompare);
    EXPECT_FALSE(verdict.isNew);
    EXPECT_TRUE(verdict.oldReleases.empty());
  }
}

}  // namespace
}  // namespace vxapply::testing
