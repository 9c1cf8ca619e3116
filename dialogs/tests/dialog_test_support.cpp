/*
 * Creates a visible main window of fixed size and stores it in the launcher's globals.
 */
#include "dialogs/tests/dialog_test_support.h"

#include "launcher/launcher_state.h"
#include "tests/support/test_windows.h"

HWND CreateStandInMainWindow() {
  launcherInstance = GetModuleHandleA(nullptr);
  mainWindow = CreatePlainWindow("Patch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 112, 84, 800, 600, nullptr);
  return mainWindow;
}
