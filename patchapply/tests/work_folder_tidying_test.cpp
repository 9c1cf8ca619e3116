// Tidying after the commit point when a kept original cannot go at once. On Windows a file deleted
// while another program holds it open with delete sharing keeps its name until that program
// closes it; here a wrapper keeps listing the deleted name for a number of looks, as Windows would.
#include <gtest/gtest.h>

#include "apply_fixture.h"
#include "faulty_file_system.h"
#include "patchapply/posix_file_system.h"

namespace vxapply::testing {
namespace {

class LingeringDeleteFileSystem : public FaultyFileSystem {
 public:
  LingeringDeleteFileSystem(FileSystem& inner, int looks) : FaultyFileSystem(inner), looks_(looks) {}
  void removeFile(const std::string& path) override {
    FaultyFileSystem::removeFile(path);
    if (lingering_.empty() && path.rfind(".vxupdate-work/old-", 0) == 0) lingering_ = path.substr(15);
  }
  std::vector<std::string> list(const std::string& folder) override {
    std::vector<std::string> names = FaultyFileSystem::list(folder);
    if (folder == ".vxupdate-work" && !lingering_.empty() && looks_ > 0) {
      --looks_;
      names.push_back(lingering_);
    }
    return names;
  }

 private:
  int looks_;
  std::string lingering_;
};

TEST(WorkFolderTidying, ANameThatLingersIsWaitedForOrLeftToTheNextRun) {
  struct Case {
    int looks;      // how many looks still see the deleted name
    bool leftOver;  // whether the work folder stays, with its committed journal
  };
  for (const Case& c : {Case{3, false}, Case{1000, true}}) {
    SCOPED_TRACE(c.looks);
    TempFolder game;
    writeTree(game.path(), oldGame());
    PosixFileSystem posix(game.path().string());
    LingeringDeleteFileSystem lingering(posix, c.looks);
    Recorder recorder;
    ApplyResult result = applyTo(game.path(), gamePatch(), recorder, &lingering);
    EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
    Tree expected = withParents(newGame());
    if (c.leftOver) {
      expected[".vxupdate-work"] = folderNode();
      expected[".vxupdate-work/journal"] = readTree(game.path())[".vxupdate-work/journal"];
    }
    EXPECT_EQ(readTree(game.path()), expected);
    Recorder next;
    EXPECT_EQ(applyTo(game.path(), gamePatch(), next).code, ResultCode::Ok);
    EXPECT_EQ(readTree(game.path()), withParents(newGame()));
  }
}

}  // namespace
}  // namespace vxapply::testing
