/*
 * Tells the launcher's windows apart by process, title, class or control id, and saves pictures of
 * them on request. Screenshots are optional, so without a usable folder the tests run on
 * unchanged.
 */
#include "launcher_run.h"
#include "tests/support/test_program.h"

namespace e2e {

std::string launcherExe() { return vxtest::besideTestProgram("launcher.exe").string(); }

vxdriver::WindowMatch mainWindowOf(DWORD processId) {
  vxdriver::WindowMatch match;
  match.processId = processId;
  match.title = "Patch";
  match.className = "CustomPatchWClass";
  return match;
}

vxdriver::WindowMatch introOf(DWORD processId, bool visibleOnly) {
  vxdriver::WindowMatch match = vxdriver::dialogWithControl(processId, kIntroProceed);
  match.visibleOnly = visibleOnly;
  return match;
}

void saveScreenshot(HWND window, const std::string& name) {
  char folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("VX_SCREENSHOT_DIR", folder, sizeof folder);
  // Zero means unset or empty; a value too long for the buffer returns the size it needs.
  if (length == 0 || length >= sizeof folder) return;
  std::string path(folder, length);
  // For example, /tmp/shots becomes Z:\tmp\shots.
  if (path[0] == '/') {
    for (char& c : path)
      if (c == '/') c = '\\';
    path = "Z:" + path;
  }
  vxdriver::createFolder(path);
  vxdriver::saveBitmap(vxdriver::captureWindow(window), path + "\\" + name + ".bmp");
}

}  // namespace e2e
