/*
 * Supplies the pop-up windows and queue handling that the window tests share. The pop-up class is
 * registered on first use and kept, since a second registration under the same name would fail.
 */
#include "launcher/tests/test_windows.h"

static const char TEST_POPUP_CLASS[] = "LauncherTestPopup";

HWND CreateTestPopup(int x, int y, int width, int height, HWND owner) {
  static ATOM registered = 0;
  if (registered == 0) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = TEST_POPUP_CLASS;
    registered = RegisterClassA(&windowClass);
  }
  return CreateWindowExA(0, TEST_POPUP_CLASS, "test", WS_POPUP | WS_VISIBLE, x, y, width, height, owner,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

RECT WindowRectOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

void DrainMessageQueue() {
  MSG message;
  // The loop goes on past a quit message, so messages behind it are cleared too.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) DispatchMessageA(&message);  // paint messages stay until handled
  }
}
