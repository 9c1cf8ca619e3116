/*
 * Centres a window over its parent, or over the desktop when it has none, then shrinks and shifts
 * it to fit the screen.
 */
#include <windows.h>

#include "launcher/main_window.h"

void CenterWindowOverParent(HWND window) {
  HWND reference = GetParent(window);
  if (reference == nullptr) {
    reference = GetDesktopWindow();
  }
  RECT referenceRect, windowRect, desktopRect;
  GetWindowRect(reference, &referenceRect);
  GetWindowRect(window, &windowRect);
  GetWindowRect(GetDesktopWindow(), &desktopRect);

  int width = windowRect.right - windowRect.left;
  int height = windowRect.bottom - windowRect.top;
  int x = referenceRect.left + (referenceRect.right - referenceRect.left - width) / 2;
  int y = referenceRect.top + (referenceRect.bottom - referenceRect.top - height) / 2;
  // Keep it on the screen; the desktop starts at 0,0, so its right and bottom are the screen size.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // The size is cut before the position is corrected, so the subtraction below cannot go negative:
  // a width of 1000 on an 800 wide screen becomes 800, and x becomes 0.
  if (width > desktopRect.right) width = desktopRect.right;
  if (height > desktopRect.bottom) height = desktopRect.bottom;
  if (x + width > desktopRect.right) x = desktopRect.right - width;
  if (y + height > desktopRect.bottom) y = desktopRect.bottom - height;
  MoveWindow(window, x, y, width, height, TRUE);
}
