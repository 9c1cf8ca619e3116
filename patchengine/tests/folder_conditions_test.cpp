// Game folders that are not simply the old release: files missing or in an unknown state (warnings
// the launcher's policy judges), read-only files, and a drive that is or becomes full.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "patchengine/tests/engine_test_files.h"
#include "patchengine/tests/releases.h"
#include "patchengine/tests/recording_callback.h"
#include "patchengine/tests/update_exe.h"
#include "tests/support/noise.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace engine_test;
using namespace vxtest;

std::wstring windowsPath(const std::wstring& root, const std::string& path) {
  std::wstring full = root + L"\\" + widen(path);
  std::replace(full.begin(), full.end(), L'/', L'\\');
  return full;
}

// The release's files and folders with one file changed or taken away.
Tree withFile(Tree tree, const std::string& path, const std::string* bytes) {
  if (bytes)
    tree[path] = *bytes;
  else
    tree.erase(path);
  return tree;
}

// A warning reaches the launcher as the file's name (7), the 16-character header and a title (1),
// the text (2); the launcher's answer to the text decides.
TEST(FolderConditions, WarningsNameTheirFileAndTheLaunchersAnswerDecides) {
  const std::string stranger = noise(1234, 99);
  struct Case {
    const char* name;
    std::string path;
    const std::string* content;  // null: the file is missing
    const char* header;
    bool stopAtTheText;
  };
  const Case cases[] = {
      {"a missing file, go on", "relnotes.txt", nullptr, "warning wpt0015:", false},
      {"a missing file, stop", "relnotes.txt", nullptr, "warning wpt0015:", true},
      {"a file in an unknown state, go on", "vxsim.dll", &stranger, "warning wpt0036:", false},
      {"a file in an unknown state, stop", "vxsim.dll", &stranger, "warning wpt0036:", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::TempFolder temp;
    std::wstring game = temp / L"Vantorix";
    const Tree before = withFile(oldRelease(), c.path, c.content);
    writeTree(game, before);
    Recorder recorder;
    recorder.stopWhen = [&](const Call& call) { return c.stopAtTheText && call.id == 2; };
    DWORD result = runEngine(standardUpdateExe(), game);

    auto header = std::find_if(recorder.calls.begin(), recorder.calls.end(), [](const Call& k) { return k.id == 1; });
    ASSERT_NE(header, recorder.calls.end());
    ASSERT_GT(header - recorder.calls.begin(), 0);
    EXPECT_EQ(header[-1].id, 7u);
    EXPECT_EQ(header[-1].text, c.path);
    EXPECT_EQ(header->text.substr(0, 16), c.header);
    EXPECT_GT(header->text.size(), 17u) << "a title follows the header";
    ASSERT_LT(header + 1, recorder.calls.end());
    EXPECT_EQ(header[1].id, 2u);
    EXPECT_FALSE(header[1].text.empty());
    EXPECT_EQ(recorder.count(1), 1u);

    Tree after = readTree(game);
    if (c.stopAtTheText) {
      EXPECT_EQ(result, 0x8001u);
      EXPECT_TRUE(after == before) << describeDifference(before, after);
    } else {
      // The file is left as it was; everything else is new.
      EXPECT_EQ(result, 0u);
      const Tree expected = withFile(newRelease(), c.path, c.content);
      EXPECT_TRUE(after == expected) << describeDifference(expected, after);
    }
  }
}

TEST(FolderConditions, ReadOnlyFilesAreUpdatedAndRestoredOnCancel) {
  const char* readOnly[] = {"vxsim.dll", "data/removed.txt", "unchanged.bin"};
  Tree before = oldRelease();
  for (const char* path : readOnly) before[path].readOnly = true;
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled at the last file" : "run to its end");
    vxtest::TempFolder temp;
    std::wstring game = temp / L"Vantorix";
    writeTree(game, before);
    Recorder recorder;
    recorder.stopWhen = [&](const Call& call) { return cancel && call.id == 8 && recorder.count(8) == 6; };
    DWORD result = runEngine(standardUpdateExe(), game);
    EXPECT_EQ(result, cancel ? 0x8001u : 0u);
    Tree expected = cancel ? before : newRelease(), after = readTree(game);
    for (const char* path : readOnly) {
      if (!expected.count(path) || !after.count(path)) continue;
      // What was read-only and is still the old file keeps the attribute; a file made anew is
      // judged by its bytes alone.
      if (expected[path].content == before[path].content)
        expected[path].readOnly = true;
      else
        after[path].readOnly = false;
    }
    EXPECT_TRUE(after == expected) << describeDifference(expected, after);
  }
}

// Another program holds an old file the update replaces, sharing everything (as a viewer may):
// the run succeeds and leaves no work folder; the old file's last trace goes when it is let go.
TEST(FolderConditions, AnOldFileHeldWithFullSharingLeavesNoWorkFolder) {
  vxtest::TempFolder temp;
  std::wstring game = temp / L"Vantorix";
  writeTree(game, oldRelease());
  HANDLE holder =
      CreateFileW(windowsPath(game, "vxsim.dll").c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Recorder recorder;
  EXPECT_EQ(runEngine(standardUpdateExe(), game), 0u);
  EXPECT_EQ(GetFileAttributesW(windowsPath(game, ".vxupdate-work").c_str()), INVALID_FILE_ATTRIBUTES);
  // The holder still reads the old release's bytes.
  std::string head(64, '\0');
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(holder, head.data(), DWORD(head.size()), &got, nullptr));
  EXPECT_EQ(head, oldRelease().at("vxsim.dll").content.substr(0, head.size()));
  CloseHandle(holder);
  Tree after = readTree(game);
  EXPECT_TRUE(after == newRelease()) << describeDifference(newRelease(), after);
}

// A tmpfs of 40 MiB mounted by the Linux side (small_disk.sh; VX_ENGINE_SMALL_DISK names it, and
// Wine sees it on Z:). GetDiskFreeSpaceExW and ERROR_DISK_FULL come from the real file system.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("VX_ENGINE_SMALL_DISK");
    ASSERT_TRUE(folder && *folder) << "VX_ENGINE_SMALL_DISK is not set";
    std::wstring root = L"Z:" + widen(folder);
    std::replace(root.begin(), root.end(), L'/', L'\\');
    if (GetFileAttributesW((root + L".ready").c_str()) == INVALID_FILE_ATTRIBUTES)
      GTEST_SKIP() << "no small disk could be mounted for this run (mounting needs root)";
    root_ = root;
    vxtest::removeTree(root_ + L"\\game");
    vxtest::removeTree(filler());
  }
  void TearDown() override {
    if (root_.empty()) return;
    vxtest::removeTree(root_ + L"\\game");
    vxtest::removeTree(filler());
  }
  std::wstring filler() const { return root_ + L"\\filler"; }
  uint64_t freeBytes() const {
    ULARGE_INTEGER available;
    EXPECT_TRUE(GetDiskFreeSpaceExW((root_ + L"\\").c_str(), &available, nullptr, nullptr));
    return available.QuadPart;
  }
  // Takes the drive's space until about `leave` bytes are free.
  void fillUntil(uint64_t leave) {
    HANDLE file = CreateFileW(filler().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFilePointer(file, 0, nullptr, FILE_END);
    std::vector<uint8_t> chunk(64 << 10, 0xEE);
    while (freeBytes() > leave + chunk.size()) {
      DWORD written = 0;
      if (!WriteFile(file, chunk.data(), DWORD(chunk.size()), &written, nullptr) || written == 0) break;
    }
    CloseHandle(file);
  }
  std::wstring root_;
};

TEST_F(SmallDisk, TooLittleSpaceIsFoundBeforeTheFirstWrite) {
  std::wstring game = root_ + L"\\game";
  writeTree(game, oldRelease());
  fillUntil(4 << 20);
  Recorder recorder;
  EXPECT_EQ(runEngine(standardUpdateExe(), game), 0x8102u);
  EXPECT_EQ(recorder.count(4), 1u);
  EXPECT_EQ(recorder.count(7), 0u);
  Tree after = readTree(game);
  EXPECT_TRUE(after == oldRelease()) << describeDifference(oldRelease(), after);
}

// The space is there when the run checks, and gone by the time it writes: a real disk-full error
// on a write, and the run undoes itself.
TEST_F(SmallDisk, ADiskThatFillsUpDuringTheRunIsUndone) {
  std::wstring game = root_ + L"\\game";
  writeTree(game, oldRelease());
  ASSERT_GT(freeBytes(), uint64_t(24) << 20) << "the small disk is too small for this test";
  Recorder recorder;
  recorder.onCall = [&](const Call& call) {
    if (call.id == 7 && recorder.count(7) == 1) fillUntil(256 << 10);
  };
  EXPECT_EQ(runEngine(standardUpdateExe(), game), 0x8105u);
  EXPECT_EQ(recorder.count(4), 1u);
  vxtest::removeTree(filler());
  Tree after = readTree(game);
  EXPECT_TRUE(after == oldRelease()) << describeDifference(oldRelease(), after);
}

}  // namespace
