#include "dialogs/progress_dialog.h"

#include <windows.h>

#include "dialogs/dialog_ids.h"
#include "dialogs/progress_bar.h"
#include "launcher/launcher_state.h"
#include "launcher/main_window.h"

// Kept from one message to the next while the dialog exists.
static HWND barControl;
static RECT barRect;  // measured at each WM_PAINT; updates in between reuse it
static HBRUSH backgroundBrush;
static ProgressBarTools barTools;

// The status text is converted into a buffer of this size; longer texts are cut.
static const int STATUS_TEXT_SIZE = 200;

void ShowProgressDialog() {
  if (progressDialogOpen) {
    return;
  }
  progressDialogOpen = true;
  progressDialog = CreateDialogParamA(launcherInstance, "STATUSDLG", mainWindow, ProgressDialogProc, 0);
}

void CloseProgressDialog() {
  DestroyWindow(progressDialog);
  progressDialogOpen = false;
}

void SetProgressPercent(int percent) {
  if (!progressDialogOpen || percent == progressPercent) {
    return;
  }
  progressPercent = percent;
  SendMessageA(progressDialog, WM_PATCH_PROGRESS, 0, 0);
}

void SetProgressText(const char* oemText) {
  if (!progressDialogOpen) {
    return;
  }
  char text[STATUS_TEXT_SIZE];
  lstrcpynA(text, oemText, STATUS_TEXT_SIZE);
  OemToCharA(text, text);
  SetDlgItemTextA(progressDialog, IDC_STATUS_TEXT, text);
}

static void InitProgressDialog(HWND dialog) {
  CenterWindowOverParent(dialog);
  SetWindowTextA(dialog, "Patch Progress");
  SetDlgItemTextA(dialog, IDC_STATUS_TEXT, EMPTY_TEXT);
  SetDlgItemTextA(dialog, IDC_STATUS_LINE1, EMPTY_TEXT);
  SetDlgItemTextA(dialog, IDC_STATUS_LINE2, EMPTY_TEXT);
  barControl = GetDlgItem(dialog, IDC_PROGRESS_BAR);
  progressPercent = 0;
  backgroundBrush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  barTools = MakeProgressBarTools();
}

// The stored percentage is clamped for good, so the next SetProgressPercent compares with it.
static void DrawBar(bool withFrame) {
  progressPercent = ClampPercent(progressPercent);
  HDC dc = GetDC(barControl);
  DrawProgressBar(dc, barRect, progressPercent, withFrame, barTools);
  ReleaseDC(barControl, dc);
}

// The bar control repaints its grey background first, then the bar is drawn over it.
static void PaintBar() {
  InvalidateRect(barControl, nullptr, TRUE);
  UpdateWindow(barControl);
  GetClientRect(barControl, &barRect);
  DrawBar(true);
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitProgressDialog(dialog);
      return FALSE;  // no control takes the focus
    case WM_PAINT:
      PaintBar();
      return FALSE;  // the dialog manager still paints the dialog itself
    case WM_PATCH_PROGRESS:
      DrawBar(false);
      return FALSE;
    case WM_COMMAND:
      // The close box arrives as IDCANCEL with notification code 0; nothing else cancels.
      if (wParam == IDCANCEL) {
        abortRequested = true;
        CloseProgressDialog();
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      DeleteObject(barTools.red);
      progressDialogOpen = false;
      return FALSE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(backgroundBrush);
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(backgroundBrush);
  }
  return FALSE;
}
