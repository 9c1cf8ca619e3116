// The update program while the game still runs: a window titled "Vantorix" exists.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "launcher_run.h"

namespace {

using namespace vxdriver;
using e2e::LauncherRun;

// Round trips to the main window; each one is served by the loop that also looks for the game.
constexpr int kRoundTrips = 30;

// The launcher has been through its wait loop many times and shows nothing but its main window.
void expectStillWaiting(LauncherRun& launcher, HWND main) {
  // A failed ASSERT leaves only this function, and the calling test goes on.
  for (int i = 0; i < kRoundTrips; ++i) {
    ASSERT_TRUE(answersMessages(main)) << "round trip " << i;
    ASSERT_FALSE(launcher.introExists()) << "round trip " << i;
    ASSERT_FALSE(findMessageBox(launcher.processId())) << "round trip " << i;
  }
  EXPECT_FALSE(launcher.process().hasExited());
}

// An empty capture counts as not black; otherwise the loop would pass without having looked at a
// pixel.
bool clientIsBlack(HWND window) {
  const Picture client = captureScreen(clientRectOnScreen(window));
  if (client.pixels.empty()) return false;
  for (std::uint32_t pixel : client.pixels)
    if (pixel != rgb(0, 0, 0)) return false;
  return true;
}

// The game window has to exist before the launcher starts, or the wait would be over at once and
// the release notes would appear.
TEST(Waiting, OnlyTheBlackCentredMainWindowShowsUntilTheGameCloses) {
  GameWindow game;
  LauncherRun launcher;
  HWND main = launcher.waitForMainWindow();
  ASSERT_TRUE(main);

  EXPECT_EQ(className(main), "CustomPatchWClass");
  EXPECT_EQ(titleOf(main), "Patch");
  // WS_OVERLAPPEDWINDOW combines several style bits, and comparing with the full mask requires
  // every one of them.
  EXPECT_EQ(styleOf(main) & WS_OVERLAPPEDWINDOW, DWORD{WS_OVERLAPPEDWINDOW});
  EXPECT_TRUE(styleOf(main) & WS_VISIBLE);
  EXPECT_EQ(ownerOf(main), nullptr);
  EXPECT_EQ(threadOf(main), launcher.threadId());

  const RECT screen = desktopRect();
  // The positions below are worked out for this screen size: a window 640 by 480 would belong at
  // 192, 144.
  ASSERT_EQ(widthOf(screen), 1024);
  ASSERT_EQ(heightOf(screen), 768);
  const RECT rect = windowRect(main);
  EXPECT_EQ(rect.left, (1024 - widthOf(rect)) / 2);
  EXPECT_EQ(rect.top, (768 - heightOf(rect)) / 2);
  EXPECT_LE(rect.right, 1024);
  EXPECT_LE(rect.bottom, 768);

  // The window can exist before its first painting has reached the screen, so the colour is
  // polled.
  EXPECT_TRUE(pollUntil([&] { return clientIsBlack(main); }));
  e2e::saveScreenshot(main, "waiting-main-window");

  expectStillWaiting(launcher, main);

  // From here nothing holds the launcher back: the notes must come up with the main window still
  // there.
  game.close();
  HWND intro = launcher.waitForIntro();
  ASSERT_TRUE(intro);
  EXPECT_TRUE(IsWindow(main));
  ASSERT_TRUE(postCommand(intro, e2e::kIntroQuit));
  EXPECT_EQ(launcher.process().exitCodeWithin(), DWORD{0});
}

struct CloseCase {
  const char* name;
  CloseRequest how;
};

class CloseWhileWaiting : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseWhileWaiting, EndsWithZeroAndNoIntro) {
  GameWindow game;
  LauncherRun launcher;
  HWND main = launcher.waitForMainWindow();
  ASSERT_TRUE(main);
  expectStillWaiting(launcher, main);
  ASSERT_TRUE(requestClose(main, GetParam().how));

  bool introSeen = false;
  // The notes are looked for on every poll, as a brief showing would leave no trace after the
  // exit.
  const bool ended = pollUntil([&] {
    introSeen = introSeen || launcher.introExists();
    return launcher.process().hasExited();
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(launcher.process().exitCode(), DWORD{0});
  EXPECT_FALSE(introSeen);
  EXPECT_EQ(launcher.process().programsItStarted(), std::vector<std::string>{});
  EXPECT_FALSE(IsWindow(main));
  // The game window is still open, so it was the close request that ended the launcher, not the
  // end of the wait.
  EXPECT_TRUE(IsWindow(game.window()));
}

INSTANTIATE_TEST_SUITE_P(Launcher, CloseWhileWaiting,
                         testing::Values(CloseCase{"Close", CloseRequest::Message},
                                         CloseCase{"SystemClose", CloseRequest::SystemCommand}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The parameter is the code carried by the quit message, expected back as the exit code.
class QuitWhileWaiting : public testing::TestWithParam<DWORD> {};

TEST_P(QuitWhileWaiting, EndsWithTheQuitCode) {
  GameWindow game;
  LauncherRun launcher;
  HWND main = launcher.waitForMainWindow();
  ASSERT_TRUE(main);
  // The quit is posted to a thread, not a window, so it must be the thread that runs the main
  // window.
  ASSERT_EQ(threadOf(main), launcher.threadId());
  expectStillWaiting(launcher, main);
  ASSERT_TRUE(postQuit(launcher.threadId(), GetParam()));
  EXPECT_EQ(launcher.process().exitCodeWithin(), GetParam());
  EXPECT_EQ(launcher.process().programsItStarted(), std::vector<std::string>{});
}

// The second code has four different non-zero bytes: cut to 16 bits it would come back as 0x5678,
// and the test would fail.
INSTANTIATE_TEST_SUITE_P(Launcher, QuitWhileWaiting, testing::Values(DWORD{7}, DWORD{0x12345678}));

}  // namespace
