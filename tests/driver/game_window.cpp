/*
 * Shows a titled window from a second thread and hands its handle back to the constructor through
 * a future. close() posts WM_CLOSE and joins that thread; the joinable thread is also the mark of
 * an open window, so a second close() returns at once.
 */
#include "driver/game_window.h"

#include <future>
#include <stdexcept>

namespace vxdriver {

namespace {

constexpr char kClassName[] = "VxDriverGameWindow";

LRESULT CALLBACK gameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    // Ends the GetMessageA loop, without which the join in close() would wait for ever.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void registerClassOnce() {
  static const ATOM atom = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = gameWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass);
  }();
  if (!atom) throw std::runtime_error("cannot register the game window's class");
}

}  // namespace

GameWindow::GameWindow(const std::string& title) {
  registerClassOnce();
  std::promise<HWND> created;
  std::future<HWND> result = created.get_future();
  // Windows delivers a window's messages to the thread that created it, so creation and message
  // loop must share this thread.
  thread_ = std::thread([&created, title] {
    HWND window = CreateWindowExA(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 120,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    created.set_value(window);
    if (!window) return;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  });
  window_ = result.get();
  if (!window_) {
    thread_.join();
    throw std::runtime_error("cannot create the window " + title);
  }
}

GameWindow::~GameWindow() { close(); }

void GameWindow::close() {
  if (!thread_.joinable()) return;
  // Only the owning thread may destroy a window, so the request is posted; DefWindowProcA answers
  // WM_CLOSE by destroying it.
  PostMessageA(window_, WM_CLOSE, 0, 0);
  thread_.join();
}

}  // namespace vxdriver
