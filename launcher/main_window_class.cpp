/*
 * Registers the main window's class, which ties the launcher's windows to MainWindowProc.
 */
#include <windows.h>

#include "launcher/main_window.h"

const char MAIN_CLASS_NAME[] = "CustomPatchWClass";

ATOM RegisterMainClass(HINSTANCE instance) {
  WNDCLASSA windowClass;
  // The structure starts uninitialised, so each field is assigned, even those that are zero or
  // null.
  windowClass.style = 0;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, "APPICON");
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = MAIN_CLASS_NAME;
  return RegisterClassA(&windowClass);
}
