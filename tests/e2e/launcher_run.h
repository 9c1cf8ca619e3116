// One run of the real update program, started beside the test program, and its windows.
#pragma once

#include <windows.h>

#include <string>

#include "driver/driver.h"

namespace e2e {

constexpr int kIntroProceed = 1018;
constexpr int kIntroQuit = 1019;
constexpr int kFirstNote = 1022;
constexpr int kNoteCount = 7;

std::string launcherExe();

vxdriver::WindowMatch mainWindowOf(DWORD processId);
// The INTRO dialog, hidden or shown.
vxdriver::WindowMatch introOf(DWORD processId, bool visibleOnly = true);

class LauncherRun {
 public:
  LauncherRun() : process_(launcherExe()) {}

  vxdriver::ChildProcess& process() { return process_; }
  DWORD processId() const { return process_.processId(); }
  DWORD threadId() const { return process_.threadId(); }

  HWND waitForMainWindow() { return vxdriver::waitForTopLevelWindow(mainWindowOf(processId())); }
  HWND waitForIntro() { return vxdriver::waitForTopLevelWindow(introOf(processId())); }
  // Any INTRO window, even one still hidden while it is being filled in.
  bool introExists() const { return vxdriver::findTopLevelWindow(introOf(processId(), false)) != nullptr; }

 private:
  vxdriver::ChildProcess process_;
};

// Saves a picture of the window as NAME.bmp into the folder named by VX_SCREENSHOT_DIR (a Unix
// path is taken as seen through Wine's Z: drive); does nothing when the variable is not set.
void saveScreenshot(HWND window, const std::string& name);

}  // namespace e2e
