/*
 * Exercises the main window's class, its creation and its message handling with real windows, then
 * reads the launcher's global flags and the thread's queue to see what happened. The class has to
 * be registered before a window can be created, so each test goes through EnsureMainClass first.
 * Destroying the main window posts a quit message, which is why the tests either look for it or
 * drain it before the next one starts.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "dialogs/progress_dialog.h"
#include "engine/engine_callback.h"
#include "launcher/launcher_state.h"
#include "launcher/main_window.h"
#include "tests/support/test_windows.h"

namespace {

HINSTANCE ThisModule() { return GetModuleHandleA(nullptr); }

// The class is registered once per process; later calls fail, as a second registration should.
void EnsureMainClass() {
  // The initialiser runs on the first call only; later calls check the stored atom again instead
  // of registering twice.
  static ATOM atom = RegisterMainClass(ThisModule());
  ASSERT_NE(atom, 0);
}

TEST(RegisterMainClass, RegistersTheBlackClassWithTheLauncherIcon) {
  EnsureMainClass();
  WNDCLASSA info;
  ASSERT_TRUE(GetClassInfoA(ThisModule(), "CustomPatchWClass", &info));
  EXPECT_EQ(info.style, 0u);
  EXPECT_EQ(info.lpfnWndProc, MainWindowProc);
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  EXPECT_EQ(info.hbrBackground, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(info.lpszMenuName, nullptr);
  // LoadIconA returns a shared handle, so loading the same icon again gives an equal one.
  EXPECT_EQ(info.hIcon, LoadIconA(ThisModule(), "APPICON"));
  ICONINFO icon;
  ASSERT_TRUE(GetIconInfo(info.hIcon, &icon));
  BITMAP mask;
  GetObjectA(icon.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, 32);
  // GetIconInfo creates both bitmaps for the caller, who has to delete them.
  DeleteObject(icon.hbmMask);
  DeleteObject(icon.hbmColor);
  EXPECT_EQ(RegisterMainClass(ThisModule()), 0) << "the class is already registered";
}

TEST(CreateMainWindow, ShowsTheBlackPatchWindowCentredOnTheDesktop) {
  EnsureMainClass();
  ASSERT_EQ(CreateMainWindow(ThisModule(), SW_SHOWNORMAL), 1);
  ASSERT_TRUE(IsWindow(mainWindow));
  EXPECT_EQ(launcherInstance, ThisModule());
  EXPECT_EQ(engineCallback, EngineCallback);
  char text[64];
  GetClassNameA(mainWindow, text, sizeof text);
  EXPECT_STREQ(text, "CustomPatchWClass");
  GetWindowTextA(mainWindow, text, sizeof text);
  EXPECT_STREQ(text, "Patch");
  LONG style = GetWindowLongA(mainWindow, GWL_STYLE);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(style & WS_VISIBLE);
  // The system adds WS_EX_WINDOWEDGE to framed windows by itself, so that bit is masked out.
  EXPECT_EQ(GetWindowLongA(mainWindow, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE, 0);
  EXPECT_EQ(GetParent(mainWindow), nullptr);
  RECT rect = WindowRectOf(mainWindow);
  // The expected position is worked out from the size the window really got, so no particular size
  // is assumed.
  EXPECT_EQ(rect.left, (1024 - (rect.right - rect.left)) / 2);
  EXPECT_EQ(rect.top, (768 - (rect.bottom - rect.top)) / 2);
  DestroyWindow(mainWindow);
  DrainMessageQueue();
}

class MainWindowProcTest : public testing::Test {
 protected:
  void SetUp() override {
    EnsureMainClass();
    DrainMessageQueue();
    // The flags are process-wide and keep what an earlier test left in them.
    patchRunning = abortRequested = closeRequested = false;
    launcherInstance = ThisModule();
    // Created directly, not through CreateMainWindow, so that the message procedure is tested
    // apart from the centring and set-up.
    mainWindow = CreateWindowExA(0, MAIN_CLASS_NAME, "Patch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                                 nullptr, nullptr, ThisModule(), nullptr);
    ASSERT_NE(mainWindow, nullptr);
  }
  void TearDown() override {
    // DestroyWindow sends WM_DESTROY without WM_CLOSE, so this works even while patchRunning is
    // set. It posts another quit message, hence the drain afterwards.
    if (IsWindow(mainWindow)) DestroyWindow(mainWindow);
    DrainMessageQueue();
    patchRunning = false;
  }
  // The code of the quit message now waiting, or -1 when there is none.
  static int WaitingQuitCode() {
    MSG message;
    // Messages ahead of the quit message are dispatched on the way, and the quit message itself is
    // removed, so a second call would not see it again.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
      DispatchMessageA(&message);
    }
    return -1;
  }
};

TEST_F(MainWindowProcTest, CloseOutsideTheEngineRunDestroysTheWindowAndPostsQuit) {
  EXPECT_EQ(SendMessageA(mainWindow, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(mainWindow));
  EXPECT_TRUE(abortRequested);
  EXPECT_FALSE(closeRequested);
  EXPECT_EQ(WaitingQuitCode(), 0);
}

TEST_F(MainWindowProcTest, CloseDuringTheEngineRunIsOnlyRecorded) {
  patchRunning = true;
  EXPECT_EQ(SendMessageA(mainWindow, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(mainWindow));
  EXPECT_TRUE(IsWindowVisible(mainWindow));
  EXPECT_TRUE(closeRequested);
  EXPECT_TRUE(abortRequested);
  EXPECT_EQ(WaitingQuitCode(), -1);
}

TEST_F(MainWindowProcTest, DestroyClosesTheOpenProgressDialog) {
  ShowProgressDialog();
  ASSERT_TRUE(IsWindow(progressDialog));
  // Kept in a local so that the check below does not depend on what closing leaves in
  // progressDialog.
  HWND dialog = progressDialog;
  ASSERT_TRUE(DestroyWindow(mainWindow));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(progressDialogOpen);
  EXPECT_TRUE(abortRequested);
  EXPECT_EQ(WaitingQuitCode(), 0);
}

TEST_F(MainWindowProcTest, FocusMovesOnToTheOpenProgressDialog) {
  ShowProgressDialog();
  ASSERT_TRUE(IsWindow(progressDialog));
  SetFocus(mainWindow);
  // A dialog may hand the focus on to one of its controls, so a child window counts as well.
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == progressDialog || IsChild(progressDialog, focus));
  CloseProgressDialog();

  SetFocus(mainWindow);
  EXPECT_EQ(GetFocus(), mainWindow) << "with the dialog closed the main window keeps the focus";
}

}  // namespace
