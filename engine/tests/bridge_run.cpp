/*
 * Sets up a game installation in the registry and on disk, starts a launcher copy that carries a
 * scripted engine, and steers it from outside through its windows and through files. A test calls
 * InstallGame first, then constructs a BridgeRun, which starts the process at once, and lets
 * Proceed get it past the first dialog. Engine and test then take turns by creating files in the
 * run's folder, and the engine's log tells afterwards what it received.
 */
#include "bridge_run.h"

#include <gtest/gtest.h>

#include "test_files.h"
#include "tests/support/folder_tree.h"
#include "tests/support/test_program.h"

namespace {

const char PRODUCT_KEY[] = "SOFTWARE\\Quorvane\\Vantorix";
const char APP_PATHS_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VX_exe";

}  // namespace

void InstallGame(const std::string& gameFolder) {
  // Clears what an earlier run left: a successful one leaves the subkey 1.87, which would
  // otherwise stand beside the fresh 1.00.
  vxdriver::deleteKeyTree(HKEY_LOCAL_MACHINE, PRODUCT_KEY);
  vxdriver::writeString(HKEY_LOCAL_MACHINE, PRODUCT_KEY, "FTP", "NYYHNF51");
  vxdriver::writeString(HKEY_LOCAL_MACHINE, PRODUCT_KEY, "EXE", "VX_exe");
  vxdriver::createKey(HKEY_LOCAL_MACHINE, std::string(PRODUCT_KEY) + "\\1.00");
  std::string gameExe = gameFolder + "\\game.exe";
  vxdriver::writeString(HKEY_LOCAL_MACHINE, APP_PATHS_KEY, "", gameExe);
  vxdriver::createFolder(gameFolder);
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  if (!CopyFileA((std::string(system) + "\\hostname.exe").c_str(), gameExe.c_str(), FALSE)) {
    throw std::runtime_error("cannot make " + gameExe);
  }
}

// Each name is followed by a semicolon, so a single subkey gives "1.00;". A key without subkeys
// gives an empty string, a key that cannot be opened "(missing)".
std::string VersionSubkeys() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, PRODUCT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return "(missing)";
  std::string names;
  char name[MAX_PATH];
  for (DWORD i = 0; RegEnumKeyA(key, i, name, MAX_PATH) == ERROR_SUCCESS; ++i) names += std::string(name) + ";";
  RegCloseKey(key);
  return names;
}

// The two paths are built from folder_, so folder_ must stay declared before them in the class.
BridgeRun::BridgeRun(const std::string& exeFolder, const std::string& script, const char* launcher)
    : folder_(exeFolder + "\\"), exePath_(folder_ + "update.exe"), logPath_(folder_ + "engine.log") {
  vxdriver::createFolder(exeFolder);
  // Lines of an earlier run in the same folder must not be read as this run's.
  DeleteFileA(logPath_.c_str());
  // The log command goes ahead of the test's own script, and the copy must be complete before the
  // process starts from it.
  CopyWithEngineScript(vxtest::besideTestProgram(launcher).string(), exePath_, "log " + logPath_ + "\n" + script);
  process_ = std::make_unique<vxdriver::ChildProcess>(exePath_);
}

HWND BridgeRun::Proceed() {
  vxdriver::WindowMatch main;
  main.processId = process_->processId();
  main.title = "Patch";
  main.className = "CustomPatchWClass";
  HWND mainWindow = vxdriver::waitForTopLevelWindow(main);
  // The dialog is recognised by its control 1018, the same one whose command is posted below. A
  // missing window is recorded as a failure without ending the test, so the caller may get null
  // back.
  HWND intro = vxdriver::waitForTopLevelWindow(vxdriver::dialogWithControl(process_->processId(), 1018));
  EXPECT_TRUE(mainWindow);
  EXPECT_TRUE(intro);
  if (intro) vxdriver::postCommand(intro, 1018);
  return mainWindow;
}

HWND BridgeRun::WaitForProgressDialog() {
  vxdriver::WindowMatch match = vxdriver::dialogWithControl(process_->processId(), 1016);
  match.title = "Patch Progress";
  return vxdriver::waitForTopLevelWindow(match);
}

bool BridgeRun::WaitForEngine(const std::string& name) {
  return vxdriver::pollUntil([&] { return vxdriver::fileExists(folder_ + name); });
}

void BridgeRun::ReleaseEngine(const std::string& name) { vxtest::writeFile(folder_ + name, ""); }

std::vector<std::string> BridgeRun::Log() const { return ReadLogLines(logPath_); }

std::vector<std::string> BridgeRun::Answers() const {
  std::vector<std::string> answers;
  for (const std::string& line : Log()) {
    // The prefix is 7 characters long: "answer 19 Y" becomes "19 Y".
    if (line.compare(0, 7, "answer ") == 0) answers.push_back(line.substr(7));
  }
  return answers;
}

void ExpectBoxAndAnswer(BridgeRun& run, HWND owner, const ExpectedBox& expected, int answer) {
  HWND box = vxdriver::waitForMessageBox(run.process().processId());
  // Leaves only this function: the failure is recorded, but the calling test goes on to its next
  // step.
  ASSERT_TRUE(box) << "no box \"" << expected.text << "\"";
  vxdriver::MessageBoxView view = vxdriver::readMessageBox(box);
  EXPECT_EQ(view.caption, expected.caption);
  EXPECT_EQ(view.text, expected.text);
  EXPECT_EQ(view.icon, expected.icon) << vxdriver::nameOf(view.icon) << " for \"" << expected.text << "\"";
  EXPECT_EQ(view.buttons, expected.buttons) << expected.text;
  EXPECT_EQ(view.owner, owner) << expected.text;
  vxdriver::answerMessageBox(box, answer);
  // The next box must not be taken for this one.
  EXPECT_TRUE(vxdriver::pollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
}
