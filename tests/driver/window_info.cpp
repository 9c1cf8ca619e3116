/*
 * Reads the state of windows that usually belong to another process. Handles, styles, rectangles
 * and titles come from what the system keeps, without the window's thread taking part. Control
 * texts, the default button and the liveness check need that thread to answer, so they are sent
 * with a time-out and a hung program cannot block the caller for good.
 */
#include "driver/window_info.h"

#include <vector>

#include "driver/window_lookup.h"

namespace vxdriver {

namespace {
// Applies to each message sent, so textOf, which sends two, can take twice as long.
constexpr UINT kAnswerTimeoutMs = 5000;
}

// Stays 0 when the handle is no longer a window.
DWORD processOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId;
}

DWORD threadOf(HWND window) { return GetWindowThreadProcessId(window, nullptr); }

std::string className(HWND window) {
  char name[256];
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? length : 0);
}

// Titles longer than 1023 characters are cut to fit the buffer with its terminator.
std::string titleOf(HWND window) {
  char title[1024];
  const int length = GetWindowTextA(window, title, sizeof title);
  return std::string(title, length > 0 ? length : 0);
}

std::string textOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &length)) return {};
  // The reported length leaves out the terminating zero, hence the extra byte. The buffer size
  // also caps the copy if the text grows between the two messages.
  std::vector<char> text(length + 1);
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           kAnswerTimeoutMs, &copied))
    return {};
  return std::string(text.data(), copied);
}

// A missing control and one without text both give an empty string.
std::string controlText(HWND dialog, int controlId) {
  HWND control = childWithId(dialog, controlId);
  return control ? textOf(control) : std::string();
}

RECT windowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

RECT clientRectOnScreen(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  // The rectangle is passed as two points, its top-left and bottom-right corners.
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The right and bottom edges lie outside the rectangle: 300 to 620 is 320 wide.
int widthOf(const RECT& rect) { return rect.right - rect.left; }
int heightOf(const RECT& rect) { return rect.bottom - rect.top; }

RECT desktopRect() { return windowRect(GetDesktopWindow()); }

DWORD styleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

DWORD extendedStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)); }

bool isEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

HWND ownerOf(HWND window) { return GetWindow(window, GW_OWNER); }

HWND focusOfThread(DWORD threadId) {
  GUITHREADINFO info{};
  // The call fails unless the structure's size is set first.
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

HWND waitForFocus(DWORD threadId, DWORD timeoutMs) {
  HWND focus = nullptr;
  pollUntil([&] { return (focus = focusOfThread(threadId)) != nullptr; }, timeoutMs);
  return focus;
}

bool answersMessages(HWND window, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

int defaultButtonOf(HWND dialog) {
  DWORD_PTR result = 0;
  // The reply holds a marker in its high word and the id in its low word; without the marker the
  // low word means nothing.
  if (!SendMessageTimeoutA(dialog, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result)) return 0;
  return HIWORD(result) == DC_HASDEFID ? LOWORD(result) : 0;
}

}  // namespace vxdriver
