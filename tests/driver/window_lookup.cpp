/*
 * Finds windows by listing all top-level ones and keeping those that pass every condition set in a
 * WindowMatch. The single-window search, the waits and the dialog match build on that one filter.
 * Each poll lists the windows afresh, so windows that open or close meanwhile are noticed.
 */
#include "driver/window_lookup.h"

#include "driver/window_info.h"

namespace vxdriver {

namespace {

// A condition left unset, or a process id of 0, accepts every window.
bool matches(HWND window, const WindowMatch& match) {
  if (match.processId && processOf(window) != match.processId) return false;
  if (match.visibleOnly && !IsWindowVisible(window)) return false;
  if (match.className && className(window) != *match.className) return false;
  if (match.title && titleOf(window) != *match.title) return false;
  if (match.childId && !childWithId(window, *match.childId)) return false;
  return true;
}

BOOL CALLBACK collectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  // Returning TRUE keeps the enumeration going.
  return TRUE;
}

}  // namespace

std::vector<HWND> findTopLevelWindows(const WindowMatch& match) {
  std::vector<HWND> all;
  EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> found;
  for (HWND window : all)
    if (matches(window, match)) found.push_back(window);
  return found;
}

HWND findTopLevelWindow(const WindowMatch& match) {
  const std::vector<HWND> found = findTopLevelWindows(match);
  return found.empty() ? nullptr : found.front();
}

// Null when the time-out passes without a match.
HWND waitForTopLevelWindow(const WindowMatch& match, DWORD timeoutMs) {
  HWND found = nullptr;
  pollUntil([&] { return (found = findTopLevelWindow(match)) != nullptr; }, timeoutMs);
  return found;
}

bool waitUntilNoWindow(const WindowMatch& match, DWORD timeoutMs) {
  return pollUntil([&] { return findTopLevelWindow(match) == nullptr; }, timeoutMs);
}

// "#32770" is the system's class for dialogs and message boxes alike, so the control id tells them
// apart.
WindowMatch dialogWithControl(DWORD processId, int controlId) {
  WindowMatch match;
  match.processId = processId;
  match.className = "#32770";
  match.childId = controlId;
  return match;
}

std::vector<HWND> childWindows(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

// Searches direct children only. Ids are compared in their low 16 bits, so -1 matches a control
// reporting 65535.
HWND childWithId(HWND parent, int id) {
  for (HWND child : childWindows(parent))
    if ((GetDlgCtrlID(child) & 0xFFFF) == (id & 0xFFFF)) return child;
  return nullptr;
}

}  // namespace vxdriver
