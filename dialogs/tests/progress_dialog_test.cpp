#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialog_ids.h"
#include "dialogs/progress_dialog.h"
#include "dialogs/tests/dialog_test_support.h"
#include "launcher/launcher_state.h"
#include "tests/support/test_windows.h"

namespace {

// Counts the redraw messages that reach the progress dialog, seen before its procedure runs.
int redrawsSent;
HHOOK sendHook;

// A WH_CALLWNDPROC hook sees sent messages but not posted ones, which suits SetProgressPercent
// because it uses SendMessageA.
LRESULT CALLBACK CountRedraws(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == WM_PATCH_PROGRESS && sent->hwnd == progressDialog) {
    ++redrawsSent;
  }
  return CallNextHookEx(sendHook, code, wParam, lParam);
}

// Every brush that CreateSolidBrush hands out, seen by redirecting this program's import of it.
std::vector<HBRUSH> solidBrushesMade;
// Null until RecordSolidBrushes has run, which also makes it the mark that the import is
// redirected.
HBRUSH(WINAPI* realCreateSolidBrush)(COLORREF);

HBRUSH WINAPI RecordingCreateSolidBrush(COLORREF colour) {
  HBRUSH brush = realCreateSolidBrush(colour);
  solidBrushesMade.push_back(brush);
  return brush;
}

// Walks the executable's import tables, one descriptor for each library, and compares the bound
// addresses with that of the real function in gdi32. The matching slot is overwritten, so later
// calls through it reach the recorder. A second walk would no longer find the real address, hence
// the early return.
void RecordSolidBrushes() {
  if (realCreateSolidBrush != nullptr) return;
  FARPROC real = GetProcAddress(GetModuleHandleA("gdi32.dll"), "CreateSolidBrush");
  realCreateSolidBrush = reinterpret_cast<HBRUSH(WINAPI*)(COLORREF)>(reinterpret_cast<void*>(real));
  auto base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  auto imports = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
      base + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
  for (; imports->Name != 0; ++imports) {
    for (auto thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imports->FirstThunk); thunk->u1.Function; ++thunk) {
      if (thunk->u1.Function != reinterpret_cast<DWORD_PTR>(real)) continue;
      DWORD protection;
      // The import table may lie in read-only memory, so the slot is made writable for this one
      // write and then gets its old protection back.
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &protection);
      thunk->u1.Function = reinterpret_cast<DWORD_PTR>(RecordingCreateSolidBrush);
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, protection, &protection);
      return;
    }
  }
  FAIL() << "CreateSolidBrush is not imported";
}

// The buffer holds more than the 199 characters the dialog keeps, so a text that comes back cut
// was cut by the dialog.
std::string ItemText(int id) {
  char text[512];
  GetDlgItemTextA(progressDialog, id, text, sizeof text);
  return text;
}

RECT ScreenRect(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

class ProgressDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before ShowProgressDialog, which reads launcherInstance and mainWindow.
    ASSERT_NE(CreateStandInMainWindow(), nullptr);
    abortRequested = false;
    progressPercent = 55;  // left over from an earlier run; initialisation resets it
    ShowProgressDialog();
    ASSERT_TRUE(progressDialogOpen);
    ASSERT_TRUE(IsWindow(progressDialog));
    DrainMessageQueue();
    // The dialog measures the bar only at WM_PAINT, and SetProgressPercent draws into that stored
    // rectangle, so a paint has to happen before any test changes the percentage.
    UpdateWindow(progressDialog);
    redrawsSent = 0;
    sendHook = SetWindowsHookExA(WH_CALLWNDPROC, CountRedraws, nullptr, GetCurrentThreadId());
    ASSERT_NE(sendHook, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(sendHook);
    // A test may have closed the dialog already; closing it here comes before its owner is
    // destroyed.
    if (progressDialogOpen) CloseProgressDialog();
    DestroyWindow(mainWindow);
    DrainMessageQueue();
  }
  HWND Bar() { return GetDlgItem(progressDialog, IDC_PROGRESS_BAR); }
};

TEST_F(ProgressDialogTest, OpensCentredOverTheMainWindowWithEmptyTexts) {
  char caption[64];
  GetWindowTextA(progressDialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Patch Progress");
  EXPECT_TRUE(IsWindowVisible(progressDialog));
  EXPECT_EQ(GetWindow(progressDialog, GW_OWNER), mainWindow);
  for (int id : {IDC_STATUS_LINE1, IDC_STATUS_LINE2, IDC_STATUS_TEXT}) {
    EXPECT_EQ(ItemText(id), "") << id;
  }
  EXPECT_EQ(progressPercent, 0);
  RECT owner = ScreenRect(mainWindow), dialog = ScreenRect(progressDialog);
  // With the owner at 112 and 800 wide, a dialog 300 wide starts at 112 + (800 - 300) / 2 = 362.
  EXPECT_EQ(dialog.left, owner.left + (owner.right - owner.left - (dialog.right - dialog.left)) / 2);
  EXPECT_EQ(dialog.top, owner.top + (owner.bottom - owner.top - (dialog.bottom - dialog.top)) / 2);
}

TEST_F(ProgressDialogTest, ShowingItAgainWhileOpenDoesNothing) {
  HWND first = progressDialog;
  ShowProgressDialog();
  EXPECT_EQ(progressDialog, first);
  EXPECT_TRUE(IsWindow(first));
}

// A new value is compared with the stored, clamped one. After 33, the first 150 is sent and stored
// as 100; the second 150 still differs from 100 and is sent again, while a following 100 is not.
TEST_F(ProgressDialogTest, SendsARedrawOnlyWhenTheValueChangesAndStoresTheClamp) {
  struct Step {
    int percent;
    int redraws;  // messages sent by this call
    int stored;   // progressPercent afterwards
  };
  const Step steps[] = {
      {33, 1, 33}, {33, 0, 33}, {150, 1, 100}, {150, 1, 100}, {100, 0, 100},
      {-5, 1, 0},  {0, 0, 0},   {-5, 1, 0},    {42, 1, 42},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.percent);
    int before = redrawsSent;
    // The redraw is sent, not posted, so the count and the clamped value are final when this call
    // returns.
    SetProgressPercent(step.percent);
    EXPECT_EQ(redrawsSent - before, step.redraws);
    EXPECT_EQ(progressPercent, step.stored);
  }
}

TEST_F(ProgressDialogTest, FirstPaintDrawsTheFramedEmptyBar) {
  RECT client;
  GetClientRect(Bar(), &client);
  HDC dc = GetDC(Bar());
  EXPECT_EQ(GetPixel(dc, 0, client.bottom / 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom / 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, client.right / 4, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, client.right / 4, client.bottom - 1), RGB(0, 0, 0));
  // Row 1 lies just inside the frame, and the left third keeps clear of the centred percentage
  // text.
  for (int x = 1; x < client.right / 3; ++x) {
    ASSERT_EQ(GetPixel(dc, x, 1), RGB(255, 255, 255)) << x;
  }
  ReleaseDC(Bar(), dc);
}

// The bar as it appears on the screen: frame, red part, white rest, read from the bar control.
TEST_F(ProgressDialogTest, DrawsTheBarIntoTheBarControl) {
  RECT client;
  GetClientRect(Bar(), &client);
  int width = client.right;
  int height = client.bottom;
  ASSERT_GT(width, 100);
  // The values fall as well as rise, so an update must also turn red columns white again.
  for (int percent : {33, 100, 0, 150, -5}) {
    SCOPED_TRACE(percent);
    SetProgressPercent(percent);
    int drawn = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // At a width of 250, 33% gives 250 * 33 / 100 = 82: column 80 is the last red one and 82 is
    // white. Column 81 is not checked, because an update leaves it as it was.
    int filled = width * drawn / 100;
    HDC dc = GetDC(Bar());
    EXPECT_EQ(GetPixel(dc, 0, height / 2), RGB(0, 0, 0)) << "left frame";
    EXPECT_EQ(GetPixel(dc, width - 1, height / 2), RGB(0, 0, 0)) << "right frame";
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 0, 0)) << "top frame";
    EXPECT_EQ(GetPixel(dc, 3, 1), drawn == 0 ? RGB(255, 255, 255) : RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, width - 3, 1), drawn == 100 ? RGB(255, 0, 0) : RGB(255, 255, 255));
    if (drawn != 0 && drawn != 100) {
      EXPECT_EQ(GetPixel(dc, filled - 2, 1), RGB(255, 0, 0));
      EXPECT_EQ(GetPixel(dc, filled, 1), RGB(255, 255, 255));
    }
    ReleaseDC(Bar(), dc);
  }
}

// The 200-byte buffer includes the terminator, which leaves 199 characters. The accented case
// needs a system whose OEM code page is 437 and whose ANSI code page is 1252.
TEST_F(ProgressDialogTest, StatusTextIsConvertedFromOemAndCutAt199) {
  struct TextCase {
    std::string oem;
    std::string shown;
  };
  const TextCase cases[] = {
      {"Processing:  DATA\\MAP01.DAT", "Processing:  DATA\\MAP01.DAT"},
      {std::string(199, 'a'), std::string(199, 'a')},
      {std::string(199, 'b') + "cdef", std::string(199, 'b')},
      {std::string(1000, 'z'), std::string(199, 'z')},
      {"R\x82sum\x82.txt", "R\xE9sum\xE9.txt"},  // OEM 437 to ANSI 1252
      {"", ""},
  };
  for (const TextCase& c : cases) {
    SetProgressText(c.oem.c_str());
    EXPECT_EQ(ItemText(IDC_STATUS_TEXT), c.shown) << "for a text of " << c.oem.size();
  }
}

TEST_F(ProgressDialogTest, CancelWithANotificationCodeIsIgnored) {
  // The procedure compares the whole wParam with IDCANCEL, which is 2; code 1 in the high word
  // makes it 0x10002, so it does not match.
  SendMessageA(progressDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0);
  SendMessageA(progressDialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(progressDialogOpen);
  EXPECT_TRUE(IsWindow(progressDialog));
  EXPECT_FALSE(abortRequested);
}

TEST_F(ProgressDialogTest, CloseBoxAbortsAndClosesTheDialog) {
  HWND dialog = progressDialog;
  // The close box: the dialog manager turns the request into a posted IDCANCEL.
  SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Nothing is cancelled until the posted command is dispatched here.
  DrainMessageQueue();
  EXPECT_TRUE(abortRequested);
  EXPECT_FALSE(progressDialogOpen);
  EXPECT_FALSE(IsWindow(dialog));

  // Closed: updates go nowhere.
  SetProgressPercent(77);
  SetProgressText("ignored");
  EXPECT_EQ(redrawsSent, 0);
  EXPECT_NE(progressPercent, 77);
}

TEST_F(ProgressDialogTest, DeletesItsOneBrushWhenDestroyed) {
  // The fixture's dialog made its brush before recording began, so a new dialog is opened with the
  // recorder in place.
  CloseProgressDialog();
  RecordSolidBrushes();
  solidBrushesMade.clear();
  ShowProgressDialog();
  DrainMessageQueue();
  ASSERT_EQ(solidBrushesMade.size(), 1u) << "the dialog makes exactly one brush";
  HBRUSH red = solidBrushesMade[0];
  LOGBRUSH look;
  ASSERT_EQ(GetObjectA(red, sizeof look, &look), static_cast<int>(sizeof look));
  EXPECT_EQ(look.lbColor, RGB(255, 0, 0));
  // Draws with the red brush first, since Windows does not delete a brush that is still selected
  // into a device context.
  SetProgressPercent(50);

  CloseProgressDialog();
  // GetObjectType gives 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectType(red), 0u) << "the red brush outlives the dialog";
}

TEST_F(ProgressDialogTest, ColourMessagesGiveTheLightGreyBrush) {
  HDC dc = GetDC(progressDialog);
  HWND status = GetDlgItem(progressDialog, IDC_STATUS_TEXT);
  HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLORDLG}) {
    // Reset for each message, so TRANSPARENT can only come from this message and OPAQUE shows that
    // WM_CTLCOLORDLG left the mode alone.
    SetBkMode(dc, OPAQUE);
    // For the colour messages the dialog manager returns the procedure's own result, so the brush
    // arrives here directly.
    LRESULT brush = SendMessageA(progressDialog, message, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(message == WM_CTLCOLORDLG ? progressDialog : status));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), grey) << message;
    EXPECT_EQ(GetBkMode(dc), message == WM_CTLCOLORDLG ? OPAQUE : TRANSPARENT) << message;
  }
  ReleaseDC(progressDialog, dc);
}

}  // namespace
