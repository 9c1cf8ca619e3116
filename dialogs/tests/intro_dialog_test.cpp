/*
 * Runs the "INTRO" dialog template with IntroDialogProc and checks its texts, position, default
 * button and the commands that end it. RunIntro publishes an IntroRun through currentRun; at
 * WM_INITDIALOG ScriptedIntroProc records the dialog's state there and posts the scripted input,
 * which the modal loop takes in order until a command ends the dialog. Those tests judge the
 * recorded state and the modal result afterwards, while the last two query a modeless dialog
 * directly.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialog_ids.h"
#include "dialogs/intro_dialog.h"

namespace {

const char* const EXPECTED_NOTES[] = {
    "The Vantorix v1.1 Patch you are about to install fixes several issues and also adds the following "
    "upgrade features (which are a BETA release only):",
    "Players using the 3Dfx (Glide) graphics mode will now have improved object sorting, as z-buffering "
    "has been enabled in this mode. Z-buffering adversely affects wireframe mode (some wireframes don't "
    "show up).  Switch to D3D mode in order to turn off z-buffering and restore wireframe mode "
    "functionality.",
    "For players with 3D accelerators and 4MB of dedicated texture memory, 16-bit textures with alpha "
    "blending have been enabled.",
    "Only cards with 4 MB of texture memory will have 16-bit textures automatically enabled. Some cards, "
    "including the Hercules Stingray 128 6MB card, and the Intergraph Intense 3D 6MB card, have 4 MB of "
    "frame buffer which cannot be used as texture memory.  These cards will not default to 16-bit "
    "textures.",
    "The Canopus Pure 3D card will, however, default to 16-bit textures when using this patch.  Do not "
    "use the reference drivers for the Pure 3D card, as doing so will cause a crash. Use the drivers "
    "which were shipped with the card itself.",
    "NOTE: Due to the large number of textures in Vantorix (over 5 times more than our previous games), "
    "players with only 2MB of texture memory on their 3D accelerator card are restricted to 8-bit "
    "textures with no alpha blending.",
    "Click \"Proceed\" to install the patch, or \"Quit\" to not install the patch.",
};

// The modal dialog runs with IntroDialogProc behind this one, which records what initialisation
// left and then queues the test's input for the modal loop.
struct IntroRun {
  std::vector<std::string> notes;
  RECT rect;
  bool visibleAfterInit;
  std::vector<MSG> input;  // hwnd filled in at initialisation
};
// Set before the dialog is created, because WM_INITDIALOG already reads and writes through it.
IntroRun* currentRun;

// IntroDialogProc runs first, so what is recorded at WM_INITDIALOG is the state it has left. Its
// result is passed on unchanged, since the dialog manager acts on it.
INT_PTR CALLBACK ScriptedIntroProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = IntroDialogProc(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    // Needs the ids IDC_NOTE1 to IDC_NOTE7 to be consecutive and in the order of EXPECTED_NOTES.
    for (int id = IDC_NOTE1; id <= IDC_NOTE7; ++id) {
      char text[1024];
      GetDlgItemTextA(dialog, id, text, sizeof text);
      currentRun->notes.push_back(text);
    }
    GetWindowRect(dialog, &currentRun->rect);
    currentRun->visibleAfterInit = IsWindowVisible(dialog);
    for (const MSG& input : currentRun->input) {
      // Posted, not sent, so that the input waits until initialisation has returned. The modal
      // loop also turns posted Enter and Escape keys into commands, which a key sent straight to
      // the window would bypass.
      PostMessageA(dialog, input.message, input.wParam, input.lParam);
    }
  }
  return result;
}

// The last input of a run must end the dialog, or the modal call does not return.
INT_PTR RunIntro(IntroRun& run) {
  currentRun = &run;
  return DialogBoxParamA(GetModuleHandleA(nullptr), "INTRO", nullptr, ScriptedIntroProc, 0);
}

MSG Command(WORD id, WORD code = 0) { return MSG{nullptr, WM_COMMAND, MAKEWPARAM(id, code), 0, 0, {}}; }
MSG Key(UINT key) { return MSG{nullptr, WM_KEYDOWN, key, 0, 0, {}}; }

TEST(IntroDialog, SetsTheSevenNotesBeforeItIsShownAndCentresOnTheScreen) {
  IntroRun run;
  run.input = {Command(IDC_PROCEED)};
  ASSERT_EQ(RunIntro(run), IDC_PROCEED);
  ASSERT_EQ(run.notes.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(run.notes[i], EXPECTED_NOTES[i]) << "note " << i + 1;
  }
  EXPECT_FALSE(run.visibleAfterInit);
  int width = run.rect.right - run.rect.left;
  int height = run.rect.bottom - run.rect.top;
  // With no owner the dialog is centred on the primary screen: 400 pixels wide on a screen of
  // 1024, it starts at (1024 - 400) / 2 = 312.
  EXPECT_EQ(run.rect.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(run.rect.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

TEST(IntroDialog, EndsOnlyOnQuitOrProceedWhateverTheNotificationCode) {
  struct EndCase {
    std::vector<MSG> input;
    INT_PTR result;
  };
  const EndCase cases[] = {
      {{Command(IDC_QUIT)}, IDC_QUIT},
      {{Command(IDC_PROCEED, BN_CLICKED)}, IDC_PROCEED},
      {{Command(IDC_PROCEED, 0x1234)}, IDC_PROCEED},
      // OK, Cancel, Escape and other ids leave it open for the next command.
      {{Command(IDOK), Command(IDCANCEL), Key(VK_ESCAPE), Command(IDC_NOTE1), Command(1017), Command(1020),
        Command(IDC_PROCEED)},
       IDC_PROCEED},
      // Enter chooses the default button, Quit.
      {{Key(VK_RETURN)}, IDC_QUIT},
  };
  for (const EndCase& c : cases) {
    IntroRun run;
    run.input = c.input;
    EXPECT_EQ(RunIntro(run), c.result) << "after " << c.input.size() << " inputs";
  }
}

// A close request reaches the dialog as a posted IDCANCEL, behind anything queued before it, so it
// is checked on a modeless dialog: EndDialog would hide it.
TEST(IntroDialog, CloseRequestLeavesItOpen) {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "INTRO", nullptr, IntroDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  MSG message;
  // Delivers the IDCANCEL commands that the two close requests posted; without this loop the
  // visibility check would pass before they had arrived.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(dialog, &message)) DispatchMessageA(&message);
  }
  EXPECT_TRUE(IsWindowVisible(dialog));
  // Ending a modeless dialog only hides it, so the window still has to be destroyed below.
  SendMessageA(dialog, WM_COMMAND, IDC_QUIT, 0);
  EXPECT_FALSE(IsWindowVisible(dialog)) << "Quit ends it";
  DestroyWindow(dialog);
}

TEST(IntroDialog, QuitIsTheDefaultButtonAndTheFirstTabStop) {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "INTRO", nullptr, IntroDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  EXPECT_EQ(HIWORD(defId), DC_HASDEFID);
  EXPECT_EQ(LOWORD(defId), IDC_QUIT);
  // A null starting control asks for the first tab stop of the dialog.
  EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), GetDlgItem(dialog, IDC_QUIT));
  DestroyWindow(dialog);
}

}  // namespace
