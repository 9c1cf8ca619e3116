// The callback's handling of each identifier, with the real message boxes answered by a second
// thread. The progress dialog is closed here, so what goes to it is checked through the launcher;
// only the Cancel test opens it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "dialogs/dialog_ids.h"
#include "dialogs/progress_dialog.h"
#include "engine/engine_callback.h"
#include "engine/warning_policy.h"
#include "launcher/launcher_state.h"
#include "tests/support/test_windows.h"

using vxdriver::BoxIcon;

namespace {

enum class Answer { Null, Yes, Empty };

struct Case {
  DWORD identifier;
  const char* parameter;  // text handed over, or null for none
  bool box;
  const char* caption;
  const char* text;
  BoxIcon icon;
  Answer answer;
  bool abortAfter;
};

Answer AnswerOf(void* answer) {
  if (!answer) return Answer::Null;
  if (answer == EMPTY_TEXT) return Answer::Empty;
  EXPECT_STREQ(static_cast<const char*>(answer), "Y");
  return Answer::Yes;
}

// With parameter null, the case's text (if any) is handed over in a writable buffer.
void RunCase(const Case& c, void* parameter = nullptr) {
  SCOPED_TRACE("identifier " + std::to_string(c.identifier));
  char text[256] = "";
  if (c.parameter) strcpy(text, c.parameter);
  if (!parameter && c.parameter) parameter = text;
  void* answer = nullptr;
  vxdriver::MessageBoxView box = AnswerBoxDuring([&] { answer = EngineCallback(c.identifier, parameter); }, IDOK);
  ASSERT_EQ(box.window != nullptr, c.box);
  if (c.box) {
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.icon, c.icon) << vxdriver::nameOf(box.icon);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  }
  EXPECT_EQ(AnswerOf(answer), c.answer);
  EXPECT_EQ(abortRequested, c.abortAfter);
}

// OEM 0x82 is e acute, ANSI 0xE9: in the code pages of the test prefix the two differ.
const Case CASES[] = {
    {4, "disk \x82rror", true, "Patch Error", "disk \xe9rror", BoxIcon::Error, Answer::Empty, false},
    {15, nullptr, true, "Patch", "This patch is password protected.", BoxIcon::None, Answer::Empty, false},
    {16, nullptr, true, "Patch", "Invalid password.", BoxIcon::None, Answer::Empty, false},
    {17, "Insert disk \x82", true, "Patch", "Insert disk \x82", BoxIcon::None, Answer::Empty, false},
    {18, nullptr, true, "Patch", "Invalid disk.", BoxIcon::None, Answer::Empty, false},
    {20, nullptr, true, "Patch", "Need to know where to apply.", BoxIcon::None, Answer::Empty, false},
    {19, nullptr, false, "", "", BoxIcon::None, Answer::Yes, false},
    {13, nullptr, true, "Abort", "Callback 0x0d:  Patch is corrupt.", BoxIcon::None, Answer::Null, true},
    {14, nullptr, true, "Abort", "Callback 0x0e:  Patch is corrupt.", BoxIcon::None, Answer::Null, true},
};

}  // namespace

TEST(EngineCallback, ShowsEachMessageAndAnswers) {
  ASSERT_EQ(GetOEMCP(), 437u);
  ASSERT_EQ(GetACP(), 1252u);
  for (const Case& c : CASES) {
    abortRequested = false;
    RunCase(c);
  }
}

TEST(EngineCallback, ConvertsWarningAndErrorTextsInPlace) {
  abortRequested = false;
  strcpy(currentFileName, "readme.txt");
  for (DWORD identifier : {2u, 4u}) {
    char text[] = "\x82t\x82";
    AnswerBoxDuring([&] { EngineCallback(identifier, text); }, IDOK);
    EXPECT_STREQ(text, "\xe9t\xe9") << identifier;
  }
}

TEST(EngineCallback, AnswersEverythingElseWithTheEmptyTextAndShowsNothing) {
  abortRequested = false;
  for (DWORD identifier : {0u, 3u, 6u, 8u, 9u, 10u, 11u, 12u, 21u, 22u, 23u, 1000u}) {
    RunCase({identifier, nullptr, false, "", "", BoxIcon::None, Answer::Empty, false});
  }
  unsigned short progress = 16384;
  RunCase({5, nullptr, false, "", "", BoxIcon::None, Answer::Empty, false}, &progress);
  RunCase({7, "data\\vxsim.dll", false, "", "", BoxIcon::None, Answer::Empty, false});
  EXPECT_STREQ(currentFileName, "data\\vxsim.dll");
  RunCase({1, "warning wpt0015: x", false, "", "", BoxIcon::None, Answer::Empty, false});
  EXPECT_STREQ(warningHeader, "warning wpt0015: x");
}

TEST(EngineCallback, AnswersNullOnceAbortedButStillShowsItsBox) {
  abortRequested = true;
  RunCase({15, nullptr, true, "Patch", "This patch is password protected.", BoxIcon::None, Answer::Null, true});
  RunCase({19, nullptr, false, "", "", BoxIcon::None, Answer::Null, true});
  RunCase({3, nullptr, false, "", "", BoxIcon::None, Answer::Null, true});
  abortRequested = false;
}

TEST(EngineCallback, RemembersFileNamesAndHeadersWithoutOverflow) {
  std::string longName = std::string(300, 'd') + "\\vxsim.dll";
  EngineCallback(7, &longName[0]);
  EXPECT_EQ(strlen(currentFileName), sizeof currentFileName - 1);
  EXPECT_EQ(std::string(currentFileName), longName.substr(longName.size() - (sizeof currentFileName - 1)));
  EXPECT_EQ(ClassifyWarningFile(currentFileName), 0);

  std::string longHeader = "warning wpt0015:" + std::string(1000, 'h');
  EngineCallback(1, &longHeader[0]);
  EXPECT_EQ(std::string(warningHeader), longHeader.substr(0, sizeof warningHeader - 1));
}

TEST(EngineCallback, ProgressIsTheShareOf32768RoundedDown) {
  struct Case {
    unsigned short value;
    int percent;
  };
  for (const Case& c :
       {Case{0, 0}, Case{327, 0}, Case{328, 1}, Case{16384, 50}, Case{32767, 99}, Case{32768, 100}, Case{65535, 199}}) {
    EXPECT_EQ(ProgressPercentOf(c.value), c.percent) << c.value;
  }
}

namespace {

WNDPROC statusTextProc;

// Stands in for a click on Cancel while the callback is busy handling the call: the dialog's
// status line being set is the handling, and the Cancel is queued right then.
LRESULT CALLBACK CancelOnSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) PostMessageA(GetParent(window), WM_COMMAND, IDCANCEL, 0);
  return CallWindowProcA(statusTextProc, window, message, wParam, lParam);
}

}  // namespace

// A Cancel that either pump dispatches answers the very call: the first pump takes one queued
// before it, the second one queued while the identifier was handled.
TEST(EngineCallback, ACancelDispatchedByEitherPumpAnswersTheCall) {
  launcherInstance = GetModuleHandleA(nullptr);
  mainWindow = CreatePlainWindow("Patch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr);
  ASSERT_TRUE(mainWindow);
  for (bool duringHandling : {false, true}) {
    SCOPED_TRACE(duringHandling ? "Cancel while handling" : "Cancel before the call");
    abortRequested = false;
    ShowProgressDialog();
    ASSERT_TRUE(progressDialogOpen);
    DrainMessageQueue();
    if (duringHandling) {
      HWND statusText = GetDlgItem(progressDialog, IDC_STATUS_TEXT);
      statusTextProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(statusText, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CancelOnSetText)));
    } else {
      PostMessageA(progressDialog, WM_COMMAND, IDCANCEL, 0);
    }
    char name[] = "data\\vxsim.dll";
    EXPECT_EQ(AnswerOf(EngineCallback(7, name)), Answer::Null);
    EXPECT_TRUE(abortRequested);
    EXPECT_FALSE(progressDialogOpen);
    if (progressDialogOpen) CloseProgressDialog();
  }
  abortRequested = false;
  DestroyWindow(mainWindow);
  mainWindow = nullptr;
}
