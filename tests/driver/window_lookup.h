// Finding top-level windows of another process by title, class and the controls they hold.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/polling.h"

namespace vxdriver {

// What a top-level window must have; fields left empty are not looked at.
struct WindowMatch {
  DWORD processId = 0;                   // 0: any process
  std::optional<std::string> title;      // exact
  std::optional<std::string> className;  // exact, e.g. "#32770" for dialogs
  std::optional<int> childId;            // the window holds a control with this id
  // Dialogs and message boxes exist hidden while they are being filled in; only once shown are
  // their texts final.
  bool visibleOnly = true;
};

std::vector<HWND> findTopLevelWindows(const WindowMatch& match);
// The first match, or null.
HWND findTopLevelWindow(const WindowMatch& match);
// Polls for a match; null on time-out.
HWND waitForTopLevelWindow(const WindowMatch& match, DWORD timeoutMs = kDefaultTimeoutMs);
// Polls until no window matches; false on time-out.
bool waitUntilNoWindow(const WindowMatch& match, DWORD timeoutMs = kDefaultTimeoutMs);

// A dialog (class #32770) of the process holding the control id.
WindowMatch dialogWithControl(DWORD processId, int controlId);

// The direct children of a window, in z-order (for a dialog: template order).
std::vector<HWND> childWindows(HWND parent);
// The child whose control id is id, compared as 16 bits (a template's 0xFFFF may read back as -1).
HWND childWithId(HWND parent, int id);

}  // namespace vxdriver
