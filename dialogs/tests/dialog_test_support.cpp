#include "dialogs/tests/dialog_test_support.h"

#include "launcher/launcher_state.h"

HWND CreateStandInMainWindow() {
  static const char className[] = "DialogTestOwner";
  static ATOM registered = 0;
  if (registered == 0) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    registered = RegisterClassA(&windowClass);
  }
  launcherInstance = GetModuleHandleA(nullptr);
  mainWindow = CreateWindowExA(0, className, "Patch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 112, 84, 800, 600,
                               nullptr, nullptr, launcherInstance, nullptr);
  return mainWindow;
}

void DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
