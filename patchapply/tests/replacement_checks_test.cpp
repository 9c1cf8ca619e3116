// The checks between making a new file and putting it in place: a staged file that does not come
// out as the patch says is never moved in, and a file the player rewrites during the run is never
// replaced unseen. Also the sums of sizes a patch declares, which must not wrap.
#include <gtest/gtest.h>

#include <functional>

#include "apply_fixture.h"
#include "faulty_file_system.h"
#include "patchapply/posix_file_system.h"
#include "patchapply/update_plan.h"

namespace vxapply::testing {
namespace {

namespace fs = std::filesystem;

// An old file whose content differs, from its second opening on, from what the survey hashed,
// while its size and stamp stay: only the staged file's own check can see the difference.
class ShiftingFileSystem : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  std::unique_ptr<ReadableFile> openRead(const std::string& path) override {
    std::unique_ptr<ReadableFile> file = FaultyFileSystem::openRead(path);
    if (path != "game.exe" || ++opened_ == 1) return file;
    return std::make_unique<Shifted>(std::move(file));
  }

 private:
  struct Shifted : ReadableFile {
    explicit Shifted(std::unique_ptr<ReadableFile> inner) : inner_(std::move(inner)) {}
    uint64_t size() const override { return inner_->size(); }
    void readAt(uint64_t offset, uint8_t* out, size_t n) override {
      inner_->readAt(offset, out, n);
      for (size_t i = 0; i < n; ++i) out[i] ^= offset + i == 1000 ? 0x5A : 0;
    }
    std::unique_ptr<ReadableFile> inner_;
  };
  int opened_ = 0;
};

TEST(ReplacementChecks, AStagedFileThatComesOutWrongIsNeverPutInPlace) {
  TempFolder game;
  writeTree(game.path(), oldGame());
  PosixFileSystem posix(game.path().string());
  ShiftingFileSystem shifting(posix);
  Recorder recorder;
  ApplyResult result = applyTo(game.path(), gamePatch(), recorder, &shifting);
  EXPECT_EQ(result.code, ResultCode::WrongResult);
  EXPECT_NE(result.message.find("game.exe does not match its hash"), std::string::npos) << result.message;
  EXPECT_EQ(readTree(game.path()), withParents(oldGame()));
}

// Another program writes to a file after the update made its new version, just before the moves.
class ChangingRecorder : public Recorder {
 public:
  explicit ChangingRecorder(std::function<void()> change) : change_(std::move(change)) {}
  Answer fileDone() override {
    if (++done_ == 7) change_();
    return Recorder::fileDone();
  }

 private:
  std::function<void()> change_;
  int done_ = 0;
};

TEST(ReplacementChecks, AFileRewrittenDuringTheRunIsNotReplaced) {
  struct Case {
    const char* path;
    std::function<void(const fs::path&)> change;
    Node left;  // the file afterwards: the other program's
  };
  const std::string same(200000, 'p');
  const Case cases[] = {
      {"game.exe", [&](const fs::path& p) { writeFile(p, same); }, file(same)},
      {"gone.dll",  // to be removed; only its time stamp is touched
       [](const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1)); },
       oldGame()["gone.dll"]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TempFolder game;
    writeTree(game.path(), oldGame());
    ChangingRecorder recorder([&] { c.change(game.path() / c.path); });
    ApplyResult result = applyTo(game.path(), gamePatch(), recorder);
    EXPECT_EQ(result.code, ResultCode::WrongResult);
    EXPECT_NE(result.message.find(std::string(c.path) + " was changed by another program"), std::string::npos)
        << result.message;
    Tree expected = withParents(oldGame());
    expected[c.path] = c.left;
    EXPECT_EQ(readTree(game.path()), expected);
  }
}

// Something appears where a new file goes: the failure names that path, not the staged file.
TEST(ReplacementChecks, AFailedMoveNamesTheGamesPath) {
  TempFolder game;
  writeTree(game.path(), oldGame());
  ChangingRecorder recorder([&] { writeTree(game.path(), {{"added", file("in the way")}}); });
  ApplyResult result = applyTo(game.path(), gamePatch(), recorder);
  EXPECT_EQ(result.code, ResultCode::IoError);
  EXPECT_EQ(result.message.rfind("make folder \"added\": already exists", 0), 0u) << result.message;
  Tree expected = withParents(oldGame());
  expected["added"] = file("in the way");
  EXPECT_EQ(readTree(game.path()), expected);

  TempFolder second;
  writeTree(second.path(), oldGame());
  ChangingRecorder planter([&] { writeTree(second.path(), {{"données/新しい.bin", file("in the way")}}); });
  result = applyTo(second.path(), gamePatch(), planter);
  EXPECT_EQ(result.code, ResultCode::IoError);
  EXPECT_EQ(result.message, "put the new version of \"données/新しい.bin\": already exists") << result.message;
}

// Declared sizes near 2^64: their sum saturates (and the scratch is added to it the same way), so no free-space check
// can pass on a wrapped sum.
TEST(ReplacementChecks, SumsOfDeclaredSizesDoNotWrap) {
  TempFolder game;
  PosixFileSystem posix(game.path().string());
  vxpatch::Manifest manifest;
  manifest.blobs.push_back({0, 1, {}, {}, UINT64_MAX});  // and the scratch of their delta too
  for (const char* path : {"a", "b"}) {
    vxpatch::Entry entry;
    entry.path = path;
    entry.newKind = vxpatch::NodeKind::File;
    entry.newSize = (uint64_t(1) << 63) + 1;
    entry.oldStates.push_back(vxpatch::OldState{});
    entry.oldStates[0].hasDelta = true;
    entry.releaseStates = {0};
    manifest.entries.push_back(entry);
  }
  FolderSurvey survey(posix);
  UpdatePlan plan = planUpdate(manifest, posix, survey);
  ASSERT_EQ(plan.staged.size(), 2u);
  EXPECT_EQ(plan.stagedBytes, UINT64_MAX);
  EXPECT_EQ(plan.scratchBytes, UINT64_MAX);
  EXPECT_EQ(saturatingAdd(UINT64_MAX - 1, 1), UINT64_MAX);
  EXPECT_EQ(saturatingAdd(UINT64_MAX - 1, 2), UINT64_MAX);
  EXPECT_EQ(saturatingAdd(5, 7), 12u);
}

}  // namespace
}  // namespace vxapply::testing
