// A top-level window of the test's own process standing in for a running program's window
// (the game's "Vantorix" window). It has a thread and a message loop of its own, so it answers
// FindWindow and messages while the test goes on.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

namespace vxdriver {

class GameWindow {
 public:
  // Returns once the window exists and is shown; throws std::runtime_error if it cannot be made.
  // It sits in the top-left corner, away from the centre of the screen where dialogs appear.
  explicit GameWindow(const std::string& title = "Vantorix");
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  HWND window() const { return window_; }
  bool isOpen() const { return thread_.joinable(); }
  // Destroys the window and ends its thread; returns once it is gone.
  void close();

 private:
  HWND window_ = nullptr;
  std::thread thread_;
};

}  // namespace vxdriver
