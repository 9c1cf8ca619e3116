// Finding, reading and answering another process's message boxes.
//
// A message box is a dialog (#32770) whose text is a static control with id 0xFFFF. Which system
// icon it shows cannot be read from the handle under Wine: each process loads the system icons
// itself, so STM_GETICON returns a handle that means nothing in the test's process, and Wine keeps
// the icon control even in a box without icon (SS_ICON, visible, holding no icon). So: no icon
// control or an empty one means no icon; otherwise the control's pixels on the screen are
// compared with each system icon drawn by the test itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driver/polling.h"
#include "driver/window_lookup.h"

namespace vxdriver {

enum class BoxIcon { None, Error, Warning, Information, Question, Unknown };

const char* nameOf(BoxIcon icon);

struct MessageBoxView {
  HWND window = nullptr;
  std::string caption;
  std::string text;
  HWND owner = nullptr;
  BoxIcon icon = BoxIcon::None;
  std::vector<int> buttons;  // ids of the visible buttons (IDOK, IDCANCEL, ...), left to right
};

constexpr int kMessageBoxTextId = 0xFFFF;

WindowMatch messageBoxOf(DWORD processId);
HWND findMessageBox(DWORD processId);
HWND waitForMessageBox(DWORD processId, DWORD timeoutMs = kDefaultTimeoutMs);
// Reads the box; waits a little for the icon to be painted before it settles for Unknown.
MessageBoxView readMessageBox(HWND box);
// Chooses a button by posting its WM_COMMAND.
bool answerMessageBox(HWND box, int buttonId);

}  // namespace vxdriver
