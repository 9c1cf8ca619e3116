// The real update program, the launcher carrying PATCHW32.dll with the patch behind it, driven as a
// player would drive it: the outcomes that hang on the engine's warnings and on a Cancel, with the
// launcher's own warning policy deciding, on an installed game in the prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_ids.h"
#include "driver/driver.h"
#include "patchengine/tests/engine_test_files.h"
#include "patchengine/tests/releases.h"
#include "tests/support/unix_side.h"
#include "patchengine/tests/update_exe.h"
#include "tests/support/noise.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"

namespace {

using namespace engine_test;
using namespace vxtest;

const wchar_t* const kGame = L"C:\\Games\\Vantorix";
const char* const kProductKey = "SOFTWARE\\Quorvane\\Vantorix";
const char* const kAppPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VX_exe";

// The releases with a game program, so that the launcher finds the installation and can start it.
Tree withGame(Tree tree) {
  tree["vantorix.exe"] = readFile(vxtest::besideTestProgram(L"engine_carrier_stub.exe").wstring());
  return tree;
}

const std::string& updateProgram() {
  static vxtest::TempFolder folder;
  static const std::string path = [] {
    std::wstring out = folder / L"VantorixUpdate.exe";
    makeUpdateExe({withGame(oldRelease())}, withGame(newRelease()), out,
                  vxtest::besideTestProgram(L"launcher.exe").wstring());
    return std::string(out.begin(), out.end());
  }();
  return path;
}

void install(const Tree& tree) {
  vxtest::removeTree(kGame);
  writeTree(kGame, tree);
  vxdriver::deleteKeyTree(HKEY_LOCAL_MACHINE, kProductKey);
  vxdriver::writeString(HKEY_LOCAL_MACHINE, kProductKey, "FTP", "NYYHNF51");
  vxdriver::writeString(HKEY_LOCAL_MACHINE, kProductKey, "EXE", "VX_exe");
  vxdriver::createKey(HKEY_LOCAL_MACHINE, std::string(kProductKey) + "\\1.0");
  vxdriver::writeString(HKEY_LOCAL_MACHINE, kAppPath, "", "C:\\Games\\Vantorix\\vantorix.exe");
}

struct Box {
  std::string caption, text;
  std::vector<int> buttons;
};

// Starts the update, proceeds past the release notes, then answers each box in turn with the given
// button and records it; `whileRunning` may act on the progress dialog. Returns the exit code.
DWORD runUpdate(const std::vector<int>& answers, std::vector<Box>& boxes,
                const std::function<void(vxdriver::ChildProcess&, HWND)>& whileRunning = {}) {
  vxdriver::ChildProcess update(updateProgram());
  HWND intro = vxdriver::waitForTopLevelWindow(vxdriver::dialogWithControl(update.processId(), IDC_PROCEED));
  if (!intro) {
    ADD_FAILURE() << "the release notes did not appear";
    return ~0u;
  }
  vxdriver::postCommand(intro, IDC_PROCEED);
  if (whileRunning) {
    HWND progress = vxdriver::waitForTopLevelWindow(vxdriver::dialogWithControl(update.processId(), IDC_PROGRESS_BAR));
    if (progress) whileRunning(update, progress);
  }
  for (size_t i = 0; i < answers.size(); ++i) {
    HWND box = vxdriver::waitForMessageBox(update.processId(), 60000);
    if (!box) {
      ADD_FAILURE() << "box " << i + 1 << " did not appear";
      break;
    }
    vxdriver::MessageBoxView view = vxdriver::readMessageBox(box);
    boxes.push_back({view.caption, view.text, view.buttons});
    vxdriver::answerMessageBox(box, answers[i]);
    vxdriver::pollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  }
  auto code = update.exitCodeWithin(60000);
  return code ? *code : ~0u;
}

void expectFolder(const Tree& expected) {
  Tree actual = readTree(kGame);
  EXPECT_TRUE(actual == expected) << describeDifference(expected, actual);
}

void expectVersion(const char* version) {
  EXPECT_TRUE(vxdriver::keyExists(HKEY_LOCAL_MACHINE, std::string(kProductKey) + "\\" + version)) << version;
}

// A file the launcher's policy does not list, in a state the patch does not know: the player is asked.
TEST(LauncherOutcomes, AnUnknownUnlistedFileIsPutToThePlayer) {
  Tree installed = withGame(oldRelease());
  installed[kLargeFile] = noise(1000, 42);
  for (int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    install(installed);
    std::vector<Box> boxes;
    DWORD code = runUpdate({answer, IDOK}, boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Patch Warning");
    EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDOK, IDCANCEL}));
    if (answer == IDOK) {
      EXPECT_EQ(boxes[1].text, "Patch Successful!");
      EXPECT_EQ(code, 0u);
      Tree expected = withGame(newRelease());
      expected[kLargeFile] = installed[kLargeFile];
      expectFolder(expected);
      expectVersion("1.87");
    } else {
      EXPECT_EQ(boxes[1].text, "Update Aborted");
      EXPECT_EQ(code, 1u);
      expectFolder(installed);
      expectVersion("1.0");
    }
  }
}

// A folder of the game replaced by a link to a folder outside (a junction on Windows, a unix
// symbolic link under Wine): the player is warned about it, the rest is updated, and nothing
// outside is written, moved or removed.
TEST(LauncherOutcomes, AFolderLinkedOutsideIsLeftAndNothingOutsideChanges) {
  const std::wstring outside = L"C:\\Outside", link = std::wstring(kGame) + L"\\data";
  install(withGame(oldRelease()));
  UnixRemoval removeOutside(outside), removeLink(link);
  CreateDirectoryW(outside.c_str(), nullptr);
  runUnixShell("mv '" + unixPath(link) + "' '" + unixPath(outside) + "/data'");
  plantLink(link, unixPath(outside + L"\\data"));
  const Tree outsideBefore = readTree(outside);
  ASSERT_FALSE(outsideBefore.empty());

  std::vector<Box> boxes;
  DWORD code = runUpdate({IDOK, IDOK}, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Patch Warning");
  EXPECT_NE(boxes[0].text.find("data"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[1].text, "Patch Successful!");
  EXPECT_EQ(code, 0u);
  const Tree outsideAfter = readTree(outside);
  EXPECT_TRUE(outsideAfter == outsideBefore) << describeDifference(outsideBefore, outsideAfter);
  Tree expected = withGame(newRelease()), actual = readTree(kGame);
  for (Tree* tree : {&expected, &actual}) {
    for (auto it = tree->begin(); it != tree->end();)
      it = it->first == "data" || it->first.rfind("data/", 0) == 0 ? tree->erase(it) : std::next(it);
  }
  EXPECT_TRUE(actual == expected) << describeDifference(expected, actual);
  runUnixShell("test -L '" + unixPath(link) + "'");
  expectVersion("1.87");
}

// vxsim.dll in an unknown state is fatal under the launcher's policy: everything is rolled back.
TEST(LauncherOutcomes, AnUnknownGameLibraryEndsTheRunAndNothingChanges) {
  Tree installed = withGame(oldRelease());
  installed["vxsim.dll"] = noise(5000, 43);
  install(installed);
  std::vector<Box> boxes;
  DWORD code = runUpdate({IDOK, IDOK}, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Patch Error - file \"vxsim.dll\"");
  EXPECT_EQ(boxes[1].text, "Update Aborted");
  EXPECT_EQ(code, 1u);
  expectFolder(installed);
  expectVersion("1.0");
}

// The progress dialog's status lines, read from the window manager's copy of their texts: no message
// goes to the launcher, so this works while its thread is held.
std::wstring statusLines(HWND progress) {
  std::wstring all;
  for (int id : {IDC_STATUS_LINE1, IDC_STATUS_LINE2, IDC_STATUS_TEXT}) {
    wchar_t text[512] = {};
    InternalGetWindowText(GetDlgItem(progress, id), text, 512);
    all += text;
    all += L'\n';
  }
  return all;
}

// Another program holds a game file without sharing: the engine's error is shown, the run is undone
// and the launcher reports the failure. A read-only file is updated.
TEST(LauncherOutcomes, ALockedFileFailsTheRunAndAReadOnlyOneIsUpdated) {
  Tree installed = withGame(oldRelease());
  install(installed);
  std::wstring locked = std::wstring(kGame) + L"\\vxsim.dll";
  HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  std::vector<Box> boxes;
  DWORD code = runUpdate({IDOK, IDOK}, boxes);
  CloseHandle(lock);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Patch Error");
  EXPECT_NE(boxes[0].text.find("vxsim.dll"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[1].text, "Patch was unsuccessful.");
  EXPECT_EQ(code, 0u);
  expectFolder(installed);
  expectVersion("1.0");

  std::wstring readOnly = std::wstring(kGame) + L"\\relnotes.txt";
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  boxes.clear();
  code = runUpdate({IDOK}, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Patch Successful!");
  EXPECT_EQ(code, 0u);
  expectFolder(withGame(newRelease()));
  expectVersion("1.87");
}

// The player closes the progress dialog while the large file is being made.
TEST(LauncherOutcomes, CancelDuringALargeFileRollsEverythingBack) {
  Tree installed = withGame(oldRelease());
  install(installed);
  std::string large = kLargeFile;
  std::replace(large.begin(), large.end(), '/', '\\');
  bool cancelled = false;
  auto cancelDuringLargeFile = [&](vxdriver::ChildProcess& update, HWND progress) {
    // Looked at every millisecond or so with the launcher's thread held, so that the moment is not
    // missed and the close request lands while that file is being made.
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, update.threadId());
    ASSERT_NE(thread, nullptr);
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!cancelled && IsWindow(progress) && GetTickCount64() < deadline) {
      SuspendThread(thread);
      if (statusLines(progress).find(widen(large)) != std::wstring::npos)
        cancelled = vxdriver::requestClose(progress, vxdriver::CloseRequest::SystemCommand);
      ResumeThread(thread);
      Sleep(1);
    }
    CloseHandle(thread);
  };
  std::vector<Box> boxes;
  DWORD code = runUpdate({IDOK}, boxes, cancelDuringLargeFile);
  EXPECT_TRUE(cancelled) << "the large file was never seen in the progress dialog";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Update Aborted");
  EXPECT_EQ(code, 1u);
  expectFolder(installed);
  expectVersion("1.0");
}

}  // namespace
