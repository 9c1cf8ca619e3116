// One run of the launcher that carries the scripted test engine, copied with its script into a
// folder of its own, and the game installation it patches.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/driver.h"

// Writes the product key (with version subkey 1.00), the App Paths entry and a game executable
// (a small system program, so that its start can be seen) in gameFolder.
void InstallGame(const std::string& gameFolder);
// The names of the product key's version subkeys.
std::string VersionSubkeys();

class BridgeRun {
 public:
  // The script meets the test halfway through files beside the executable ("touch", "wait-until-file"
  // with relative names).
  BridgeRun(const std::string& exeFolder, const std::string& script, const char* launcher = "launcher_testengine.exe");
  BridgeRun(const BridgeRun&) = delete;
  BridgeRun& operator=(const BridgeRun&) = delete;

  const std::string& exePath() const { return exePath_; }
  const std::string& folder() const { return folder_; }
  vxdriver::ChildProcess& process() { return *process_; }

  // Waits for the main window and the INTRO dialog and chooses Proceed; returns the main window.
  HWND Proceed();
  HWND WaitForProgressDialog();
  // Waits until the engine has touched folder() + name.
  bool WaitForEngine(const std::string& name);
  // Lets an engine waiting on folder() + name go on.
  void ReleaseEngine(const std::string& name);

  std::vector<std::string> Log() const;
  // The engine's record of the callback's answers, one "<id> <answer>" each, in order.
  std::vector<std::string> Answers() const;

 private:
  std::string folder_, exePath_, logPath_;
  std::unique_ptr<vxdriver::ChildProcess> process_;
};

// Waits for the launcher's next message box, checks it against what is given, and answers OK.
// Returns false (with failures recorded) when it does not come or does not match.
struct ExpectedBox {
  std::string caption, text;
  vxdriver::BoxIcon icon;
  std::vector<int> buttons;
};
void ExpectBoxAndAnswer(BridgeRun& run, HWND owner, const ExpectedBox& expected, int answer = IDOK);
