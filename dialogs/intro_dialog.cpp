#include "dialogs/intro_dialog.h"

#include "dialogs/dialog_ids.h"

// One per static control from IDC_NOTE1 on. Built in; patchkit may stamp others into the
// launcher's resources, read at start, and leaves unused slots empty.
char releaseNotes[PRODUCT_NOTE_COUNT][PRODUCT_NOTE_MAX + 1] = {
    "The Vantorix v1.1 Patch you are about to install fixes several issues and also adds the "
    "following upgrade features (which are a BETA release only):",
    "Players using the 3Dfx (Glide) graphics mode will now have improved object sorting, as "
    "z-buffering has been enabled in this mode. Z-buffering adversely affects wireframe mode (some "
    "wireframes don't show up).  Switch to D3D mode in order to turn off z-buffering and restore "
    "wireframe mode functionality.",
    "For players with 3D accelerators and 4MB of dedicated texture memory, 16-bit textures with "
    "alpha blending have been enabled.",
    "Only cards with 4 MB of texture memory will have 16-bit textures automatically enabled. Some "
    "cards, including the Hercules Stingray 128 6MB card, and the Intergraph Intense 3D 6MB card, "
    "have 4 MB of frame buffer which cannot be used as texture memory.  These cards will not "
    "default to 16-bit textures.",
    "The Canopus Pure 3D card will, however, default to 16-bit textures when using this patch.  Do "
    "not use the reference drivers for the Pure 3D card, as doing so will cause a crash. Use the "
    "drivers which were shipped with the card itself.",
    "NOTE: Due to the large number of textures in Vantorix (over 5 times more than our previous "
    "games), players with only 2MB of texture memory on their 3D accelerator card are restricted "
    "to 8-bit textures with no alpha blending.",
    "Click \"Proceed\" to install the patch, or \"Quit\" to not install the patch.",
};

static void CenterOnScreen(HWND dialog) {
  RECT rect;
  GetWindowRect(dialog, &rect);
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  MoveWindow(dialog, x, y, width, height, FALSE);
}

INT_PTR CALLBACK IntroDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // Every slot is set, an empty one too, so the template's "Static" never shows.
      for (int i = 0; i < PRODUCT_NOTE_COUNT; ++i) {
        SetDlgItemTextA(dialog, IDC_NOTE1 + i, releaseNotes[i]);
      }
      CenterOnScreen(dialog);
      return TRUE;  // the dialog manager focuses the first tab stop, Quit
    case WM_COMMAND: {
      // Only the two buttons end the dialog; IDOK and IDCANCEL (Escape, a close request) are ignored.
      int id = LOWORD(wParam);
      if (id >= IDC_PROCEED && id <= IDC_QUIT) {
        EndDialog(dialog, id);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
