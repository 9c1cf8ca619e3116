#include <windows.h>

#include "dialogs/progress_dialog.h"
#include "launcher/launcher_state.h"
#include "launcher/main_window.h"

// A close request is an abort; while the engine runs the window stays until the engine returns.
static LRESULT OnClose(HWND window) {
  abortRequested = true;
  if (patchRunning) {
    closeRequested = true;
  } else {
    DestroyWindow(window);
  }
  return 0;
}

static LRESULT OnDestroy() {
  abortRequested = true;
  if (progressDialogOpen) {
    CloseProgressDialog();
  }
  PostQuitMessage(0);
  return 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      return OnClose(window);
    case WM_DESTROY:
      return OnDestroy();
    case WM_SETFOCUS:
      if (progressDialogOpen) {
        SetFocus(progressDialog);
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
