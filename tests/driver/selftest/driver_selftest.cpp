// The driver tried on the sample program, whose windows behave as the test knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "sample_ids.h"
#include "tests/support/folder_tree.h"
#include "tests/support/test_program.h"

namespace {

using namespace vxdriver;

// The path is worked out on the first call and kept for the program's life, so the returned
// reference stays valid.
const std::string& sampleExe() {
  static const std::string path = vxtest::besideTestProgram("driver_sample.exe").string();
  return path;
}

// The process id keeps a test from finding a window that some other running sample has opened
// under the same title.
WindowMatch sampleWindow(DWORD processId, const std::string& title) {
  WindowMatch match;
  match.processId = processId;
  match.title = title;
  match.className = "DriverSampleWindow";
  return match;
}

// The process count includes the sample itself, so "spawn 2" expects 3.
struct ExitCase {
  const char* arguments;
  DWORD code;
  DWORD processes;
};

class ExitCodes : public testing::TestWithParam<ExitCase> {};

// The expected program list is the same name repeated once per process: three entries for "spawn
// 2". A time-out yields no exit code, which compares unequal to any number and fails the check.
TEST_P(ExitCodes, PassThroughAndStartedProgramsAreCounted) {
  ChildProcess sample(sampleExe(), GetParam().arguments);
  EXPECT_EQ(sample.exitCodeWithin(), GetParam().code);
  EXPECT_EQ(sample.processesEverStarted(), GetParam().processes);
  EXPECT_EQ(sample.programsEverStarted(), std::vector<std::string>(GetParam().processes, "driver_sample.exe"));
}

// 300000 does not fit in 16 bits, so a code cut to a byte or a word on its way would show.
INSTANTIATE_TEST_SUITE_P(Driver, ExitCodes,
                         testing::Values(ExitCase{"exit 0", 0, 1}, ExitCase{"exit 7", 7, 1},
                                         ExitCase{"exit 300000", 300000, 1}, ExitCase{"spawn 2", 0, 3}));

// Waiting for the window first makes sure the sample is up, so the 200 ms run against a program
// that would stay open. Getting no code and then finding the process gone shows that the time-out
// itself ended it.
TEST(Driver, AProgramThatDoesNotEndIsKilledAtTheTimeOut) {
  ChildProcess sample(sampleExe(), "window Lingering");
  ASSERT_TRUE(waitForTopLevelWindow(sampleWindow(sample.processId(), "Lingering")));
  EXPECT_FALSE(sample.exitCodeWithin(200).has_value());
  EXPECT_TRUE(sample.hasExited());
}

TEST(Driver, ReadsATopLevelWindowAndItsPixels) {
  ChildProcess sample(sampleExe(), "window \"Sample title\"");
  HWND window = waitForTopLevelWindow(sampleWindow(sample.processId(), "Sample title"));
  ASSERT_TRUE(window);
  EXPECT_EQ(className(window), "DriverSampleWindow");
  EXPECT_EQ(titleOf(window), "Sample title");
  EXPECT_EQ(textOf(window), "Sample title");
  // WS_OVERLAPPEDWINDOW is several bits, so comparing the masked style with the whole value
  // demands all of them.
  EXPECT_EQ(styleOf(window) & WS_OVERLAPPEDWINDOW, DWORD{WS_OVERLAPPEDWINDOW});
  EXPECT_TRUE(styleOf(window) & WS_VISIBLE);
  EXPECT_TRUE(isEnabled(window));
  EXPECT_EQ(ownerOf(window), nullptr);
  // The sample creates its window on the thread that runs WinMain, which is therefore the
  // process's first thread.
  EXPECT_EQ(threadOf(window), sample.threadId());
  EXPECT_TRUE(answersMessages(window));
  const RECT rect = windowRect(window);
  // Position and size are the numbers the sample passes to CreateWindowExA.
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, 200);
  EXPECT_EQ(widthOf(rect), 320);
  EXPECT_EQ(heightOf(rect), 240);

  // The client area is the class's black brush, once it has been painted.
  Picture client;
  // Painting happens in another process, so the capture is repeated until all pixels are black.
  // The last check is needed because a failed capture has no pixels and would pass the loop.
  EXPECT_TRUE(pollUntil([&] {
    client = captureScreen(clientRectOnScreen(window));
    for (std::uint32_t pixel : client.pixels)
      if (pixel != rgb(0, 0, 0)) return false;
    return !client.pixels.empty();
  }));
  const Picture whole = captureWindow(window);
  // The name is appended without a separator, so this relies on temporaryFolder() ending in one.
  const std::string file = temporaryFolder() + "sample-window.bmp";
  ASSERT_TRUE(saveBitmap(whole, file));
  const Picture loaded = loadBitmap(file);
  EXPECT_EQ(loaded.width, 320);
  EXPECT_EQ(loaded.height, 240);
  EXPECT_EQ(loaded.pixels, whole.pixels);
}

// One way to end the sample. The close member is read only when quit is false, and quitCode only
// when it is true.
struct EndCase {
  const char* name;
  bool quit;
  CloseRequest close;
  WPARAM quitCode;
  DWORD expected;
};

class Ending : public testing::TestWithParam<EndCase> {};

// A close request makes the default window procedure destroy the window, whose WM_DESTROY handler
// posts quit code 40. A posted WM_QUIT skips that and ends the message loop directly, so its own
// code becomes the exit code.
TEST_P(Ending, CloseRequestsAndQuitMessagesReachTheProgram) {
  ChildProcess sample(sampleExe(), "window Ending");
  HWND window = waitForTopLevelWindow(sampleWindow(sample.processId(), "Ending"));
  ASSERT_TRUE(window);
  if (GetParam().quit)
    ASSERT_TRUE(postQuit(sample.threadId(), GetParam().quitCode));
  else
    ASSERT_TRUE(requestClose(window, GetParam().close));
  EXPECT_EQ(sample.exitCodeWithin(), GetParam().expected);
}

// 123456 needs more than 16 bits, which shows that the quit code arrives whole.
INSTANTIATE_TEST_SUITE_P(Driver, Ending,
                         testing::Values(EndCase{"Close", false, CloseRequest::Message, 0, 40},
                                         EndCase{"SysClose", false, CloseRequest::SystemCommand, 0, 40},
                                         EndCase{"Quit7", true, CloseRequest::Message, 7, 7},
                                         EndCase{"QuitLarge", true, CloseRequest::Message, 123456, 123456}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The buttons are listed in the order they are expected to be read; the test answers with the last
// one.
struct BoxCase {
  const char* name;
  UINT style;
  BoxIcon icon;
  std::vector<int> buttons;
};

class MessageBoxes : public testing::TestWithParam<BoxCase> {};

// The sample returns what MessageBoxA gave it, so the exit code proves which button was taken. For
// "Question" that is IDCANCEL, the last of three.
TEST_P(MessageBoxes, AreReadAndAnswered) {
  const BoxCase& box = GetParam();
  ChildProcess sample(sampleExe(), "box " + std::to_string(box.style));
  HWND window = waitForMessageBox(sample.processId());
  ASSERT_TRUE(window);
  const MessageBoxView view = readMessageBox(window);
  EXPECT_EQ(view.caption, "Sample caption");
  EXPECT_EQ(view.text, "Sample text.  Two blanks.");
  EXPECT_EQ(view.owner, findTopLevelWindow(sampleWindow(sample.processId(), "Owner")));
  // Two failed lookups would both be null and pass the comparison above, so null is ruled out
  // separately.
  EXPECT_NE(view.owner, nullptr);
  EXPECT_STREQ(nameOf(view.icon), nameOf(box.icon));
  EXPECT_EQ(view.buttons, box.buttons);
  ASSERT_TRUE(answerMessageBox(window, box.buttons.back()));
  EXPECT_EQ(sample.exitCodeWithin(), DWORD(box.buttons.back()));
}

// The style travels as a decimal number on the command line: MB_OKCANCEL | MB_ICONWARNING is
// passed as "box 49".
INSTANTIATE_TEST_SUITE_P(
    Driver, MessageBoxes,
    testing::Values(BoxCase{"Plain", MB_OK, BoxIcon::None, {IDOK}},
                    BoxCase{"Error", MB_OK | MB_ICONERROR, BoxIcon::Error, {IDOK}},
                    BoxCase{"Warning", MB_OKCANCEL | MB_ICONWARNING, BoxIcon::Warning, {IDOK, IDCANCEL}},
                    BoxCase{"Information", MB_YESNO | MB_ICONINFORMATION, BoxIcon::Information, {IDYES, IDNO}},
                    BoxCase{"Question", MB_YESNOCANCEL | MB_ICONQUESTION, BoxIcon::Question, {IDYES, IDNO, IDCANCEL}}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Starts a fresh sample dialog for each test and waits until it can take keys. The process starts
// when the fixture is constructed, before SetUp looks for its window; a fatal failure in SetUp
// keeps the test body from running.
class SampleDialog : public testing::Test {
 protected:
  void SetUp() override {
    dialog = waitForTopLevelWindow(dialogWithControl(sample.processId(), IDC_SAMPLE_LEFT));
    ASSERT_TRUE(dialog);
    left = childWithId(dialog, IDC_SAMPLE_LEFT);
    right = childWithId(dialog, IDC_SAMPLE_RIGHT);
    ASSERT_TRUE(waitForFocus(sample.threadId()));
  }

  // Tab moves the focus, which shows that everything posted before it has been handled.
  void tabTo(HWND expected) {
    ASSERT_TRUE(postKeyToFocus(sample.threadId(), VK_TAB));
    // Posting returns before the dialog has handled the key, so the focus has to be polled.
    ASSERT_TRUE(pollUntil([&] { return focusOfThread(sample.threadId()) == expected; }));
  }

  ChildProcess sample{sampleExe(), "dialog"};
  HWND dialog = nullptr;
  HWND left = nullptr;
  HWND right = nullptr;
};

TEST_F(SampleDialog, TextsFocusAndDefaultAreRead) {
  EXPECT_EQ(controlText(dialog, IDC_SAMPLE_NOTE), "Choose \"Left\" or \"Right\".  Nothing else.");
  EXPECT_EQ(textOf(left), "Left");
  EXPECT_EQ(textOf(right), "Right");
  EXPECT_LT(windowRect(left).left, windowRect(right).left);
  EXPECT_EQ(focusOfThread(sample.threadId()), left);
  EXPECT_EQ(defaultButtonOf(dialog), IDC_SAMPLE_LEFT);
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  EXPECT_EQ(styleOf(left) & BS_TYPEMASK, DWORD{BS_DEFPUSHBUTTON});
}

// The dialog manager turns Enter into a WM_COMMAND for the default button, and the sample ends its
// dialog with that id, 101.
TEST_F(SampleDialog, EnterChoosesTheFocusedDefaultButton) {
  ASSERT_TRUE(postKeyToFocus(sample.threadId(), VK_RETURN));
  EXPECT_EQ(sample.exitCodeWithin(), DWORD{IDC_SAMPLE_LEFT});
}

// Escape and both close requests end up as an IDCANCEL command, which the sample's dialog
// procedure does not handle. Each is followed by Tabs that must take effect, so the final
// hasExited check runs after the requests were processed, not before.
TEST_F(SampleDialog, EscapeAndCloseRequestsReachTheDialogAndAreIgnored) {
  ASSERT_TRUE(postKeyToFocus(sample.threadId(), VK_ESCAPE));
  tabTo(right);
  ASSERT_TRUE(requestClose(dialog, CloseRequest::Message));
  // The dialog manager answers a close by posting IDCANCEL, behind the first Tab.
  tabTo(left);
  tabTo(right);
  ASSERT_TRUE(requestClose(dialog, CloseRequest::SystemCommand));
  tabTo(left);
  tabTo(right);
  EXPECT_FALSE(sample.hasExited());
  // Choosing a real button at the end shows that the dialog still works after everything it
  // ignored.
  ASSERT_TRUE(postCommand(dialog, IDC_SAMPLE_RIGHT));
  EXPECT_EQ(sample.exitCodeWithin(), DWORD{IDC_SAMPLE_RIGHT});
}

// The sample looks for the title about every 10 ms and exits with 5 once no window has it, so its
// exit shows that closing is visible from outside this process.
TEST(Driver, GameWindowIsSeenByAnotherProcessUntilItCloses) {
  GameWindow game("Sample game");
  WindowMatch match;
  match.processId = GetCurrentProcessId();
  match.title = "Sample game";
  EXPECT_EQ(findTopLevelWindow(match), game.window());
  ChildProcess sample(sampleExe(), "waitfor \"Sample game\"");
  // It has had time to look many times; it is still waiting.
  EXPECT_FALSE(sample.waitForExit(500));
  game.close();
  EXPECT_FALSE(game.isOpen());
  EXPECT_EQ(sample.exitCodeWithin(), DWORD{5});
}

TEST(Driver, RegistryAndFolderListingsSeeEveryChange) {
  const std::string key = "SOFTWARE\\VxDriverSelfTest";
  // Clears what an earlier run may have left, so the listing starts from a missing key.
  deleteKeyTree(HKEY_LOCAL_MACHINE, key);
  EXPECT_EQ(describeKeyTree(HKEY_LOCAL_MACHINE, key), "(missing)\n");
  writeString(HKEY_LOCAL_MACHINE, key + "\\1.00", "NAME", "value");
  writeDword(HKEY_LOCAL_MACHINE, key, "COUNT", 3);
  const std::string before = describeKeyTree(HKEY_LOCAL_MACHINE, key);
  // The data is in memory order: the DWORD 3 is 03000000, and "value" is five letters plus the
  // terminating zero. Key names are relative to the listed key, which itself appears as [].
  EXPECT_EQ(before, "[]\n  \"COUNT\" type 4 = 03000000\n[\\1.00]\n  \"NAME\" type 1 = 76616c756500\n");
  EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, key + "\\1.00", "NAME"), "value");
  writeString(HKEY_LOCAL_MACHINE, key + "\\1.00", "NAME", "valuf");
  EXPECT_NE(describeKeyTree(HKEY_LOCAL_MACHINE, key), before);
  deleteKeyTree(HKEY_LOCAL_MACHINE, key);
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, key));

  const std::string folder = temporaryFolder() + "vxdriver-selftest";
  vxtest::writeFile(folder + "\\sub\\a.txt", "abc");
  const std::string listing = describeFolder(folder);
  EXPECT_NE(listing.find("sub\\a.txt 3 "), std::string::npos) << listing;
  // The new text has the same length as the old one, so the listing must reflect more than name
  // and size.
  vxtest::writeFile(folder + "\\sub\\a.txt", "abd");
  EXPECT_NE(describeFolder(folder), listing);
  EXPECT_EQ(vxtest::readFile(folder + "\\sub\\a.txt"), "abd");
  EXPECT_EQ(describeFolder(folder + "\\none"), "(missing)\n");
}

}  // namespace
