/*
 * Checks the message pump that runs inside the engine's callback, using a hidden window that
 * counts the WM_APP messages it is sent. One test covers the limit on messages per call, the other
 * what becomes of a quit message. Both use this thread's queue, so they empty it before they post
 * anything.
 */
#include "engine/callback_pump.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/test_windows.h"

namespace {

int dispatched;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) ++dispatched;
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CountingWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "BridgePumpCounter";
  // When both tests run in one process the second registration fails, which does not matter: the
  // class from the first is still there for CreateWindowA.
  RegisterClassA(&windowClass);
  return CreateWindowA("BridgePumpCounter", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
}

}  // namespace

TEST(CallbackPump, DispatchesAtMostTenMessages) {
  HWND window = CountingWindow();
  ASSERT_TRUE(window);
  DrainMessageQueue();
  struct Case {
    int queued, expected;
  };
  // Above, below and at zero: of 12 queued messages 10 are dispatched and 2 stay behind.
  for (const Case& c : {Case{12, 10}, Case{3, 3}, Case{0, 0}}) {
    dispatched = 0;
    for (int i = 0; i < c.queued; ++i) PostMessageA(window, WM_APP, 0, 0);
    PumpCallbackMessages();
    EXPECT_EQ(dispatched, c.expected) << c.queued << " queued";
    // Without this the 2 messages left by the first case would be counted in the second, giving 5
    // instead of 3.
    DrainMessageQueue();
  }
  DestroyWindow(window);
}

TEST(CallbackPump, KeepsAQuitMessageForAfterTheEngine) {
  HWND window = CountingWindow();
  ASSERT_TRUE(window);
  DrainMessageQueue();
  dispatched = 0;
  PostQuitMessage(7);
  PostMessageA(window, WM_APP, 0, 0);
  PumpCallbackMessages();
  // The pump went on past the quit message, and took it from the queue.
  EXPECT_EQ(dispatched, 1);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  RepostKeptQuit();
  // The exit code has to survive being kept, so the 7 posted above must come back in wParam.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  // Posted once only.
  RepostKeptQuit();
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  DestroyWindow(window);
}
