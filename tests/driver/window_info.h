// Reading what another process's window shows: texts, geometry, styles, owner, focus.
#pragma once

#include <windows.h>

#include <string>

#include "driver/polling.h"

namespace vxdriver {

DWORD processOf(HWND window);
DWORD threadOf(HWND window);
std::string className(HWND window);
// The title as the system keeps it; never waits on the window's thread, so it is safe on a
// window whose program is busy or gone.
std::string titleOf(HWND window);
// The text as the window itself answers WM_GETTEXT (controls keep their own); empty when the
// window does not answer within a few seconds.
std::string textOf(HWND window);
std::string controlText(HWND dialog, int controlId);

RECT windowRect(HWND window);
// The client area in screen coordinates.
RECT clientRectOnScreen(HWND window);
int widthOf(const RECT& rect);
int heightOf(const RECT& rect);
// The size of the primary screen, from the desktop window.
RECT desktopRect();

DWORD styleOf(HWND window);
DWORD extendedStyleOf(HWND window);
bool isEnabled(HWND window);
HWND ownerOf(HWND window);

// The window with the keyboard focus in the given thread's input state, or null.
HWND focusOfThread(DWORD threadId);
// Polls until the thread has a focus window. Under Wine a dialog can be visible a moment before
// the dialog manager has focused its first control, so wait for this before keys or focus checks.
HWND waitForFocus(DWORD threadId, DWORD timeoutMs = kDefaultTimeoutMs);
// Whether the window's thread dispatches a sent message within the time-out.
bool answersMessages(HWND window, DWORD timeoutMs = 5000);
// The default push button id a dialog reports (DM_GETDEFID); 0 when it reports none.
int defaultButtonOf(HWND dialog);

}  // namespace vxdriver
