// The release notes with a complete installation present: Quit must leave it as it was.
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

// Entry i is compared with the text of control kFirstNote + i, so the order here is the order of
// ids 1022 to 1028. Neighbouring literals join with nothing between them: only a comma ends a
// note, and the spaces at line ends, double ones included, are part of the compared text.
const char* const kNotes[e2e::kNoteCount] = {
    "The Vantorix v1.1 Patch you are about to install fixes several issues and also adds the "
    "following upgrade features (which are a BETA release only):",

    "Players using the 3Dfx (Glide) graphics mode will now have improved object sorting, as "
    "z-buffering has been enabled in this mode. Z-buffering adversely affects wireframe mode "
    "(some wireframes don't show up).  Switch to D3D mode in order to turn off z-buffering and "
    "restore wireframe mode functionality.",

    "For players with 3D accelerators and 4MB of dedicated texture memory, 16-bit textures with "
    "alpha blending have been enabled.",

    "Only cards with 4 MB of texture memory will have 16-bit textures automatically enabled. "
    "Some cards, including the Hercules Stingray 128 6MB card, and the Intergraph Intense 3D 6MB "
    "card, have 4 MB of frame buffer which cannot be used as texture memory.  These cards will "
    "not default to 16-bit textures.",

    "The Canopus Pure 3D card will, however, default to 16-bit textures when using this patch.  "
    "Do not use the reference drivers for the Pure 3D card, as doing so will cause a crash. Use "
    "the drivers which were shipped with the card itself.",

    "NOTE: Due to the large number of textures in Vantorix (over 5 times more than our previous "
    "games), players with only 2MB of texture memory on their 3D accelerator card are restricted "
    "to 8-bit textures with no alpha blending.",

    "Click \"Proceed\" to install the patch, or \"Quit\" to not install the patch.",
};

// The installation is written once and shared by the whole suite, while each test starts a
// launcher of its own. That works because the tests end with Quit, which must leave the
// installation alone.
class Intro : public testing::Test {
 protected:
  // A game that really runs, so that a wrong start would be seen.
  static void SetUpTestSuite() {
    e2e::Installation parts;
    parts.gameFileBytes = vxtest::readFile(vxtest::besideTestProgram("driver_sample.exe").string());
    e2e::install(parts);
  }
  static void TearDownTestSuite() { e2e::uninstall(); }

  // The description is taken before the launcher starts, so that a change made at its very start
  // counts too. The last wait is needed because the tests post keys to whichever control has the
  // focus.
  void SetUp() override {
    before = e2e::describeInstallation();
    launcher = std::make_unique<LauncherRun>();
    main = launcher->waitForMainWindow();
    intro = launcher->waitForIntro();
    ASSERT_TRUE(main);
    ASSERT_TRUE(intro);
    quit = childWithId(intro, e2e::kIntroQuit);
    proceed = childWithId(intro, e2e::kIntroProceed);
    ASSERT_TRUE(quit);
    ASSERT_TRUE(proceed);
    ASSERT_TRUE(waitForFocus(launcher->threadId()));
  }

  // Tab moves the focus between the two buttons, which shows that everything posted before it
  // has been handled by the dialog.
  void tabTo(HWND expected) {
    ASSERT_TRUE(postKeyToFocus(launcher->threadId(), VK_TAB));
    // Posting returns before the key is handled, so the focus is polled. Messages posted to a
    // thread are handled in order, which is why its arrival at the expected button settles what
    // came earlier.
    ASSERT_TRUE(pollUntil([&] { return focusOfThread(launcher->threadId()) == expected; }));
    ASSERT_TRUE(IsWindow(intro));
  }

  // Quit: exit code 0, nothing started, nothing shown, nothing of the installation touched.
  void expectQuitTouchingNothing() {
    bool boxSeen = false;
    // The box is looked for on each poll, since it would be gone once the process has ended. Once
    // seen, boxSeen stays true.
    const bool ended = pollUntil([&] {
      boxSeen = boxSeen || findMessageBox(launcher->processId()) != nullptr;
      return launcher->process().hasExited();
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(launcher->process().exitCode(), DWORD{0});
    EXPECT_FALSE(boxSeen);
    EXPECT_EQ(launcher->process().programsItStarted(), std::vector<std::string>{});
    // The description takes in the temporary folder as well, not just the registry keys and the
    // game folder.
    EXPECT_EQ(e2e::describeInstallation(), before);
  }

  std::string before;
  // A pointer, because constructing a LauncherRun starts the program, and that must wait until
  // SetUp has filled in `before`.
  std::unique_ptr<LauncherRun> launcher;
  HWND main = nullptr;
  HWND intro = nullptr;
  HWND quit = nullptr;
  HWND proceed = nullptr;
};

TEST_F(Intro, ShowsTheSevenNotesExactlyAndTwoButtons) {
  for (int i = 0; i < e2e::kNoteCount; ++i)
    EXPECT_EQ(controlText(intro, e2e::kFirstNote + i), kNotes[i]) << "note " << i + 1;
  EXPECT_EQ(textOf(quit), "Quit");
  EXPECT_EQ(textOf(proceed), "Proceed");
  EXPECT_LT(windowRect(quit).right, windowRect(proceed).left);
  EXPECT_EQ(titleOf(intro), "");
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. A dialog with a plain border has one of
  // them, so only the full pair counts as a title bar.
  EXPECT_NE(styleOf(intro) & WS_CAPTION, DWORD{WS_CAPTION});
  EXPECT_FALSE(styleOf(intro) & WS_SYSMENU);
  e2e::saveScreenshot(intro, "intro");
  ASSERT_TRUE(postCommand(intro, e2e::kIntroQuit));
  expectQuitTouchingNothing();
}

TEST_F(Intro, IsCentredOnTheScreenWithNoOwnerAndTheMainWindowEnabled) {
  const RECT rect = windowRect(intro);
  // Integer division drops the half pixel: a dialog 401 wide would have to start at (1024 - 401) /
  // 2 = 311.
  EXPECT_EQ(rect.left, (1024 - widthOf(rect)) / 2);
  EXPECT_EQ(rect.top, (768 - heightOf(rect)) / 2);
  EXPECT_EQ(ownerOf(intro), nullptr);
  // A modal dialog disables its owner; with no owner, the main window must stay enabled and keep
  // answering.
  EXPECT_TRUE(isEnabled(main));
  EXPECT_TRUE(answersMessages(main));
  ASSERT_TRUE(postCommand(intro, e2e::kIntroQuit));
  expectQuitTouchingNothing();
}

TEST_F(Intro, QuitIsFocusedAndDefaultSoEnterChoosesIt) {
  EXPECT_EQ(focusOfThread(launcher->threadId()), quit);
  EXPECT_EQ(defaultButtonOf(intro), e2e::kIntroQuit);
  // The button kinds are values within BS_TYPEMASK, not separate bits, and BS_PUSHBUTTON is 0, so
  // the masked value is compared as a whole.
  EXPECT_EQ(styleOf(quit) & BS_TYPEMASK, DWORD{BS_DEFPUSHBUTTON});
  EXPECT_EQ(styleOf(proceed) & BS_TYPEMASK, DWORD{BS_PUSHBUTTON});
  ASSERT_TRUE(postKeyToFocus(launcher->threadId(), VK_RETURN));
  expectQuitTouchingNothing();
}

TEST_F(Intro, EscapeAndCloseRequestsAreIgnored) {
  // The focus starts on Quit, so the first Tab leads to Proceed and the second back.
  ASSERT_TRUE(postKeyToFocus(launcher->threadId(), VK_ESCAPE));
  tabTo(proceed);
  tabTo(quit);
  for (CloseRequest how : {CloseRequest::Message, CloseRequest::SystemCommand}) {
    ASSERT_TRUE(requestClose(intro, how));
    // The dialog manager answers a close by posting IDCANCEL, which lands behind the first Tab.
    tabTo(proceed);
    tabTo(quit);
  }
  ASSERT_TRUE(postKeyToFocus(launcher->threadId(), VK_ESCAPE));
  tabTo(proceed);
  tabTo(quit);
  EXPECT_FALSE(launcher->process().hasExited());
  EXPECT_FALSE(findMessageBox(launcher->processId()));
  // The last tabTo left the focus on Quit, so Enter chooses it; from Proceed it would start the
  // update.
  ASSERT_TRUE(postKeyToFocus(launcher->threadId(), VK_RETURN));
  expectQuitTouchingNothing();
}

}  // namespace
