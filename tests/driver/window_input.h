// Acting on another process's windows the way a user or the system would, by posting messages.
//
// Posted messages go through the target thread's own loop, so a modal dialog's IsDialogMessage
// sees keys exactly as it would see typed ones: Enter, Escape and Tab posted to the focused control
// of a dialog work across processes. Injected input (SendInput) is not used: under Xvfb with no
// window manager it reaches whatever X window has the X focus, which need not be the target.
// A button is chosen by posting its WM_COMMAND, which is steadier than BM_CLICK (that one presses
// and releases the button through mouse messages and needs the window to be active).
#pragma once

#include <windows.h>

namespace vxdriver {

enum class CloseRequest {
  Message,        // WM_CLOSE, as a program asking another to close
  SystemCommand,  // WM_SYSCOMMAND SC_CLOSE, as the close box or Alt+F4
};

bool requestClose(HWND window, CloseRequest how);
// WM_QUIT with the code as wParam, posted to the thread's queue.
bool postQuit(DWORD threadId, WPARAM code);
// WM_KEYDOWN then WM_KEYUP of the virtual key, posted to the window; true when the key-down
// was posted.
bool postKey(HWND window, WORD virtualKey);
// As postKey, to the window that has the focus in the thread; waits for one to have it (see
// waitForFocus) and returns false when none does within the time-out.
bool postKeyToFocus(DWORD threadId, WORD virtualKey);
// WM_COMMAND for a button of the dialog (BN_CLICKED, with the button's handle when there is one).
bool postCommand(HWND dialog, int id);

}  // namespace vxdriver
