#include "driver/window_input.h"

#include "driver/window_info.h"
#include "driver/window_lookup.h"

namespace vxdriver {

namespace {

LPARAM keyData(WORD virtualKey, bool release) {
  const LPARAM scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  LPARAM data = 1 | (scanCode << 16);
  if (release) data |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return data;
}

}  // namespace

bool requestClose(HWND window, CloseRequest how) {
  if (how == CloseRequest::Message) return PostMessageA(window, WM_CLOSE, 0, 0) != 0;
  return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0) != 0;
}

bool postQuit(DWORD threadId, WPARAM code) { return PostThreadMessageA(threadId, WM_QUIT, code, 0) != 0; }

bool postKey(HWND window, WORD virtualKey) {
  if (!PostMessageA(window, WM_KEYDOWN, virtualKey, keyData(virtualKey, false))) return false;
  // The key-down may already have closed the window (Enter on a dialog's button), so the
  // key-up may find no window: that is no failure.
  PostMessageA(window, WM_KEYUP, virtualKey, keyData(virtualKey, true));
  return true;
}

bool postKeyToFocus(DWORD threadId, WORD virtualKey) {
  HWND focus = waitForFocus(threadId);
  return focus && postKey(focus, virtualKey);
}

bool postCommand(HWND dialog, int id) {
  HWND button = childWithId(dialog, id);
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

}  // namespace vxdriver
