/*
 * Finds another process's message box through its text control, reads it into a MessageBoxView and
 * answers it by posting a button's command. Caption, text, owner and buttons are read from the
 * windows themselves, but the icon is recognised from a screen capture, compared with each
 * candidate drawn at the captured size. A box therefore has to be read while it is still shown,
 * before it is answered.
 */
#include "driver/message_box.h"

#include <algorithm>
#include <cstdlib>

#include "driver/screen_capture.h"
#include "driver/window_info.h"
#include "driver/window_input.h"

namespace vxdriver {

namespace {

constexpr DWORD kIconPaintTimeoutMs = 5000;

struct SystemIcon {
  BoxIcon icon;
  LPCSTR resource;
};

const SystemIcon kSystemIcons[] = {
    {BoxIcon::Error, IDI_HAND},
    {BoxIcon::Warning, IDI_EXCLAMATION},
    {BoxIcon::Information, IDI_ASTERISK},
    {BoxIcon::Question, IDI_QUESTION},
};

HWND iconControlOf(HWND box) {
  for (HWND child : childWindows(box))
    if (className(child) == "Static" && (styleOf(child) & SS_TYPEMASK) == SS_ICON) return child;
  return nullptr;
}

// The time-out keeps a hung process from blocking the test; a control that does not answer within
// 5000 ms counts as holding no icon.
bool holdsIcon(HWND control) {
  DWORD_PTR icon = 0;
  return SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon) && icon;
}

// The icon drawn by the test onto a plain background.
Picture drawIcon(LPCSTR resource, int width, int height, std::uint32_t background) {
  Picture picture;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // A picture's colour has red in bits 16 to 23, a COLORREF has it in the lowest byte, so the
  // channels are taken apart and reordered.
  const COLORREF fill = RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  DrawIconEx(memory, 0, 0, LoadIconA(nullptr, resource), width, height, 0, nullptr, DI_NORMAL);
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = GetPixel(memory, x, y);
      picture.pixels.push_back(rgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

// Each channel may be off by up to 8: 0x40 against 0x48 passes, 0x40 against 0x49 does not.
bool closeColours(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
  return true;
}

// Compares only the icon's opaque pixels: those that come out alike on black and on white.
bool looksLike(const Picture& shown, LPCSTR resource) {
  const Picture onBlack = drawIcon(resource, shown.width, shown.height, rgb(0, 0, 0));
  const Picture onWhite = drawIcon(resource, shown.width, shown.height, rgb(255, 255, 255));
  size_t opaque = 0, differing = 0;
  for (size_t i = 0; i < shown.pixels.size(); ++i) {
    // A pixel that changes with the background is at least partly transparent, and the box's own
    // background would show through it.
    if (onBlack.pixels[i] != onWhite.pixels[i]) continue;
    ++opaque;
    if (!closeColours(onBlack.pixels[i], shown.pixels[i])) ++differing;
  }
  // At most 2 percent of the opaque pixels may differ: of 800, 16 pass (16 * 50 = 800) and 17 do
  // not.
  return opaque > 0 && differing * 50 <= opaque;
}

BoxIcon identifyIcon(HWND control) {
  BoxIcon found = BoxIcon::Unknown;
  // The control can exist before its icon is painted, so each round captures it afresh. If no
  // candidate matches in time, found is still Unknown.
  pollUntil(
      [&] {
        const Picture shown = captureScreen(clientRectOnScreen(control));
        if (shown.pixels.empty()) return false;
        for (const SystemIcon& candidate : kSystemIcons)
          if (looksLike(shown, candidate.resource)) {
            found = candidate.icon;
            return true;
          }
        return false;
      },
      kIconPaintTimeoutMs);
  return found;
}

}  // namespace

const char* nameOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::None:
      return "none";
    case BoxIcon::Error:
      return "error";
    case BoxIcon::Warning:
      return "warning";
    case BoxIcon::Information:
      return "information";
    case BoxIcon::Question:
      return "question";
    case BoxIcon::Unknown:
      break;
  }
  return "unknown";
}

WindowMatch messageBoxOf(DWORD processId) { return dialogWithControl(processId, kMessageBoxTextId); }

HWND findMessageBox(DWORD processId) { return findTopLevelWindow(messageBoxOf(processId)); }

HWND waitForMessageBox(DWORD processId, DWORD timeoutMs) {
  return waitForTopLevelWindow(messageBoxOf(processId), timeoutMs);
}

MessageBoxView readMessageBox(HWND box) {
  MessageBoxView view;
  view.window = box;
  view.caption = titleOf(box);
  view.text = controlText(box, kMessageBoxTextId);
  view.owner = ownerOf(box);
  // Pairs sort by left edge first, so the ids come out in screen order: (200, 2) and (100, 1) give
  // 1, 2.
  std::vector<std::pair<LONG, int>> buttons;
  for (HWND child : childWindows(box))
    if (className(child) == "Button" && IsWindowVisible(child))
      buttons.emplace_back(windowRect(child).left, GetDlgCtrlID(child));
  std::sort(buttons.begin(), buttons.end());
  for (const auto& button : buttons) view.buttons.push_back(button.second);
  HWND iconControl = iconControlOf(box);
  // Without a visible icon, view.icon stays None and the wait in identifyIcon is spared.
  if (iconControl && IsWindowVisible(iconControl) && holdsIcon(iconControl)) view.icon = identifyIcon(iconControl);
  return view;
}

bool answerMessageBox(HWND box, int buttonId) { return postCommand(box, buttonId); }

}  // namespace vxdriver
