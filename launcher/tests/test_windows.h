// Plain windows for the tests to stand in for the launcher's other windows.
#pragma once
#include <windows.h>

// A visible pop-up at the given screen rectangle, owned by owner (may be null). Destroyed by the test.
HWND CreateTestPopup(int x, int y, int width, int height, HWND owner = nullptr);
RECT WindowRectOf(HWND window);
// Empties the thread's queue: dispatches what is waiting and drops a pending quit message.
void DrainMessageQueue();
