#pragma once
#include <windows.h>

// The main window's class, registered once by RegisterMainClass.
extern const char MAIN_CLASS_NAME[];

ATOM RegisterMainClass(HINSTANCE instance);
int CreateMainWindow(HINSTANCE instance, int showCommand);
void CenterWindowOverParent(HWND window);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
