/*
 * Creates plain windows for tests and drains the calling thread's message queue. The pop-up helper
 * goes through the general one, which registers their shared class on first use.
 */
#include "tests/support/test_windows.h"

HWND CreatePlainWindow(const char* title, DWORD style, int x, int y, int width, int height, HWND owner) {
  static const char className[] = "VxTestPlainWindow";
  // Kept between calls, since a second registration of the same name would fail; 0 after a failure
  // makes the next call try again.
  static ATOM registered = 0;
  if (registered == 0) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    registered = RegisterClassA(&windowClass);
  }
  return CreateWindowExA(0, className, title, style, x, y, width, height, owner, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

HWND CreateTestPopup(int x, int y, int width, int height, HWND owner) {
  return CreatePlainWindow("test", WS_POPUP | WS_VISIBLE, x, y, width, height, owner);
}

RECT WindowRectOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

void DrainMessageQueue() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has already taken the message off the queue, so skipping it is enough to drop it.
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
