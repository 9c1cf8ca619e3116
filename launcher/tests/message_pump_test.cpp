/*
 * Queues known messages on a test window and checks how many one pump dispatches and how it
 * reports a quit. The window's procedure counts one private message, and PumpOnce turns the
 * exception into a plain return value. The queue is drained before and after each test, because a
 * leftover message would use up part of the pump's limit.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "launcher/message_pump.h"
#include "tests/support/test_windows.h"

namespace {

const UINT COUNTED_MESSAGE = WM_APP + 1;
int dispatched;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == COUNTED_MESSAGE) {
    ++dispatched;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class PumpTest : public testing::Test {
 protected:
  void SetUp() override {
    DrainMessageQueue();
    window = CreateTestPopup(0, 0, 50, 50);
    ASSERT_NE(window, nullptr);
    // The pop-up comes with the default procedure; replacing it lets the test count what is really
    // dispatched.
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc));
    DrainMessageQueue();  // whatever creating and showing the window queued
    dispatched = 0;
  }
  void TearDown() override {
    DestroyWindow(window);
    DrainMessageQueue();
  }
  void PostCounted(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(PostMessageA(window, COUNTED_MESSAGE, i, 0));
    }
  }
  // Runs one pump and returns the code it unwound with, or -1000 when it returned.
  static int PumpOnce() {
    // The value for a normal return must differ from the exit codes the tests expect, which
    // include 0 and -1.
    try {
      PumpMessagesOrQuit();
    } catch (const QuitUnwind& unwind) {
      return unwind.exitCode;
    }
    return -1000;
  }
  HWND window = nullptr;
};

TEST_F(PumpTest, DispatchesAtMostNineWaitingMessagesPerCall) {
  PostCounted(12);
  EXPECT_EQ(PumpOnce(), -1000);
  EXPECT_EQ(dispatched, 9);
  // The three messages left over from 12 - 9 go out now, and the empty queue ends the loop early.
  EXPECT_EQ(PumpOnce(), -1000);
  EXPECT_EQ(dispatched, 12);
}

TEST_F(PumpTest, ReturnsAtOnceOnAnEmptyQueue) {
  EXPECT_EQ(PumpOnce(), -1000);
  EXPECT_EQ(dispatched, 0);
}

TEST_F(PumpTest, UnwindsWithTheQuitCodeUnchanged) {
  struct QuitCase {
    bool postedFromOutside;
    WPARAM code;
    int expected;
  };
  const QuitCase cases[] = {
      {true, 7, 7},   // a thread message posted by someone else
      {false, 0, 0},  // the launcher's own quit message
      {true, 0xFFFFFFFFu, -1},
      {false, 0x80000001u, static_cast<int>(0x80000001u)},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.postedFromOutside) {
      ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, c.code, 0));
    } else {
      PostQuitMessage(static_cast<int>(c.code));
    }
    EXPECT_EQ(PumpOnce(), c.expected);
    EXPECT_EQ(dispatched, 0);
  }
}

TEST_F(PumpTest, DispatchesWhatComesBeforeTheQuitMessage) {
  PostCounted(3);
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 7, 0));
  EXPECT_EQ(PumpOnce(), 7);
  EXPECT_EQ(dispatched, 3);
}

TEST_F(PumpTest, QuitMessageBehindNineOthersWaitsForTheNextCall) {
  PostCounted(9);
  // The loop ends after its ninth message without looking at the tenth, so the quit stays queued.
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 5, 0));
  EXPECT_EQ(PumpOnce(), -1000);
  EXPECT_EQ(dispatched, 9);
  EXPECT_EQ(PumpOnce(), 5);
}

}  // namespace
