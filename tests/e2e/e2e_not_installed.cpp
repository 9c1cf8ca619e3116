// Proceed without a proper installation: the not-installed box, then the end, the game not started.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "installation_fixture.h"
#include "launcher_run.h"
#include "tests/support/folder_tree.h"
#include "tests/support/test_program.h"

namespace {

using namespace vxdriver;
using e2e::LauncherRun;

// One broken installation. The name becomes part of the test's name, where GoogleTest takes only
// letters and digits, and of the screenshot's file name; `parts` is not read when `anything` is
// false.
struct NotInstalledCase {
  const char* name;
  bool anything;  // false: nothing of an installation at all
  e2e::Installation parts;
};

// A program that really runs stands in for the game, so that a wrong start would be counted.
e2e::Installation withRunnableGame(e2e::Installation parts) {
  parts.gameFileBytes = vxtest::readFile(vxtest::besideTestProgram("driver_sample.exe").string());
  return parts;
}

class NotInstalled : public testing::TestWithParam<NotInstalledCase> {
 protected:
  // Both branches start from a removed installation, because install() calls uninstall() first.
  void SetUp() override {
    if (GetParam().anything)
      e2e::install(withRunnableGame(GetParam().parts));
    else
      e2e::uninstall();
  }
  void TearDown() override { e2e::uninstall(); }
};

// Proceed must close the release notes and bring up the box without showing the progress window.
// The installation is described before the start and after the exit, so a repair of the missing
// part would fail the test too.
TEST_P(NotInstalled, ProceedShowsTheBoxAndOkEndsWithZero) {
  const std::string before = e2e::describeInstallation();
  LauncherRun launcher;
  HWND main = launcher.waitForMainWindow();
  HWND intro = launcher.waitForIntro();
  ASSERT_TRUE(main);
  ASSERT_TRUE(intro);
  ASSERT_TRUE(postCommand(intro, e2e::kIntroProceed));

  HWND box = waitForMessageBox(launcher.processId());
  ASSERT_TRUE(box);
  const MessageBoxView view = readMessageBox(box);
  EXPECT_EQ(view.caption, "");
  EXPECT_EQ(view.text, "Vantorix is not properly installed.");
  // Compared by name, so that a failure prints readable words.
  EXPECT_STREQ(nameOf(view.icon), nameOf(BoxIcon::None));
  EXPECT_EQ(view.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(view.owner, main);
  EXPECT_FALSE(IsWindow(intro));
  // visibleOnly keeps its default, so only a progress window that is shown would be found.
  WindowMatch progress;
  progress.processId = launcher.processId();
  progress.title = "Patch Progress";
  EXPECT_FALSE(findTopLevelWindow(progress));
  // Taken before the answer, which closes the box.
  e2e::saveScreenshot(box, std::string("not-installed-") + GetParam().name);

  ASSERT_TRUE(answerMessageBox(box, IDOK));
  // On a time-out there is no exit code, which also differs from 0.
  EXPECT_EQ(launcher.process().exitCodeWithin(), DWORD{0});
  EXPECT_EQ(launcher.process().programsItStarted(), std::vector<std::string>{});
  EXPECT_EQ(e2e::describeInstallation(), before);
}

// Takes a pointer to the member to switch off; the other parts keep their default of true.
e2e::Installation without(bool e2e::Installation::*part) {
  e2e::Installation parts;
  parts.*part = false;
  return parts;
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, NotInstalled,
    testing::Values(NotInstalledCase{"Nothing", false, {}},
                    NotInstalledCase{"NoVersionSubkey", true, without(&e2e::Installation::versionSubkey)},
                    NotInstalledCase{"NoAppPaths", true, without(&e2e::Installation::appPaths)},
                    NotInstalledCase{"NoGameFile", true, without(&e2e::Installation::gameFile)}),
    [](const testing::TestParamInfo<NotInstalledCase>& info) { return std::string(info.param.name); });

}  // namespace
