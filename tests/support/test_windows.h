// Plain windows standing in for the launcher's own, and the queue emptied between tests.
#pragma once
#include <windows.h>

// A window of a plain class (DefWindowProc) with the given style, owned by owner (may be null).
// Destroyed by the test.
HWND CreatePlainWindow(const char* title, DWORD style, int x, int y, int width, int height, HWND owner);
// A visible pop-up at the given screen rectangle.
HWND CreateTestPopup(int x, int y, int width, int height, HWND owner = nullptr);
RECT WindowRectOf(HWND window);
// Empties the thread's queue: dispatches what is waiting, paint messages included, and drops a
// pending quit message, so the quit a destroyed main window posts never reaches the next test.
void DrainMessageQueue();
