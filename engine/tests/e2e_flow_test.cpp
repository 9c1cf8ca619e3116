// The bridge through the real launcher carrying the scripted test engine: what reaches the
// engine, what the user sees meanwhile, and what the callback answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "bridge_run.h"
#include "test_files.h"

using vxdriver::BoxIcon;

namespace {

const std::vector<int> OK_ONLY = {IDOK};

// The code pages of the test prefix, in which OEM 0x82 and ANSI 0xE9 are both e acute.
void ExpectWesternCodePages() {
  ASSERT_EQ(GetACP(), 1252u);
  ASSERT_EQ(GetOEMCP(), 437u);
}

}  // namespace

TEST(BridgeThroughLauncher, HandsTheEngineItsOwnPathAsIsAndTheGameFolderInOem) {
  ExpectWesternCodePages();
  struct Case {
    const char* exeFolder;
    const char* gameFolder;
    const char* commandLine;
  };
  const Case cases[] = {
      {"C:\\Patch", "C:\\Games\\Demo", "/z \"C:\\Patch\\update.exe\" \"C:\\Games\\Demo\" "},
      {"C:\\Patch\\blank", "C:\\Games\\My Demo", "/z \"C:\\Patch\\blank\\update.exe\" \"C:\\Games\\My Demo\" "},
      {"C:\\Patch\\upd\xe9te", "C:\\Games\\D\xe9mo", "/z \"C:\\Patch\\upd\xe9te\\update.exe\" \"C:\\Games\\D\x82mo\" "},
  };
  size_t decoysMade = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameFolder);
    InstallGame(c.gameFolder);
    // A program where each blank of the game's path would end it, were the path not quoted.
    const std::string gameExe = std::string(c.gameFolder) + "\\game.exe";
    std::vector<std::string> decoys;
    for (size_t blank = gameExe.find(' '); blank != std::string::npos; blank = gameExe.find(' ', blank + 1)) {
      decoys.push_back(gameExe.substr(0, blank) + ".exe");
      ASSERT_TRUE(CopyFileA(gameExe.c_str(), decoys.back().c_str(), FALSE)) << decoys.back();
    }
    std::vector<std::string> before = EngineTempFiles();
    BridgeRun run(c.exeFolder, "probe-self\nresult 0\n");
    HWND main = run.Proceed();
    ExpectBoxAndAnswer(run, main, {"", "Patch Successful!", BoxIcon::Information, OK_ONLY});
    EXPECT_EQ(run.process().exitCodeWithin(), 0u);

    std::vector<std::string> log = run.Log();
    EXPECT_EQ(LogValue(log, "cmdline "), Hex(c.commandLine));
    EXPECT_EQ(LogValue(log, "wait "), "1");
    std::string enginePath = LogValue(log, "engine-path ");
    EXPECT_EQ(enginePath.substr(0, TemporaryFolder().size() + 3), TemporaryFolder() + "pdl");
    EXPECT_EQ(LogValue(log, "self-write "), "denied");
    EXPECT_EQ(LogValue(log, "self-rename "), "denied");
    EXPECT_FALSE(vxdriver::fileExists(enginePath));
    EXPECT_EQ(EngineTempFiles(), before);
    EXPECT_EQ(VersionSubkeys(), "1.87;");
    // The game was started after the success, and nothing else.
    EXPECT_EQ(run.process().programsItStarted(), std::vector<std::string>{"game.exe"});
    for (const std::string& decoy : decoys) DeleteFileA(decoy.c_str());
    decoysMade += decoys.size();
  }
  EXPECT_EQ(decoysMade, 1u);
  EXPECT_EQ(strlen(cases[0].commandLine), 41u);
}

TEST(BridgeThroughLauncher, FeedsTheProgressDialog) {
  ExpectWesternCodePages();
  InstallGame("C:\\Games\\Demo");
  struct Step {
    const char* call;
    const char* status;
    bool redAtLeft, redAtRight;
  };
  const Step steps[] = {
      {"call 22", "Searching for systems to update...", false, false},
      {"call 7 text data\\vxsim.dll", "Processing:  data\\vxsim.dll", false, false},
      {"call 5 u16 16384", "Processing:  data\\vxsim.dll", true, false},
      {"call 5 u16 65535", "Processing:  data\\vxsim.dll", true, true},
      {"call 8", " ", false, false},
      {"call 7 text data\\\\\\x82x.dll", "Processing:  data\\\xe9x.dll", false, false},
      {"call 5 u16 32768", "Processing:  data\\\xe9x.dll", true, true},
      {"call 5 u16 328", "Processing:  data\\\xe9x.dll", false, false},
  };
  std::string script;
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    script += std::string(steps[i].call) + "\ntouch reached" + std::to_string(i) + "\nwait-until-file go" +
              std::to_string(i) + "\n";
  }
  BridgeRun run("C:\\Patch\\progress", script + "result 0\n");
  HWND main = run.Proceed();
  HWND dialog = run.WaitForProgressDialog();
  ASSERT_TRUE(dialog);
  HWND bar = GetDlgItem(dialog, 1016);
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    SCOPED_TRACE(steps[i].call);
    ASSERT_TRUE(run.WaitForEngine("reached" + std::to_string(i)));
    // The launcher is busy inside the engine call, so the text is read as the system keeps it.
    EXPECT_EQ(vxdriver::titleOf(GetDlgItem(dialog, 1015)), steps[i].status);
    // The launcher drew the bar before the call returned, but its drawing reaches the X server
    // through its own connection, so the screen can show it a moment later than the file: read the
    // screen until the bar shows this step (the launcher, held in the engine, draws nothing more).
    const uint32_t red = vxdriver::rgb(255, 0, 0);
    bool redAtLeft = false, redAtRight = false;
    const bool shown = vxdriver::pollUntil([&] {
      vxdriver::Picture picture = vxdriver::captureWindow(bar);
      if (picture.width <= 20) return false;
      redAtLeft = picture.at(picture.width / 10, 2) == red;
      redAtRight = picture.at(picture.width * 9 / 10, 2) == red;
      return redAtLeft == steps[i].redAtLeft && redAtRight == steps[i].redAtRight;
    });
    EXPECT_TRUE(shown) << "red at the left " << redAtLeft << ", at the right " << redAtRight;
    run.ReleaseEngine("go" + std::to_string(i));
  }
  ExpectBoxAndAnswer(run, main, {"", "Patch Successful!", BoxIcon::Information, OK_ONLY});
  EXPECT_EQ(run.process().exitCodeWithin(), 0u);
}

TEST(BridgeThroughLauncher, ShowsTheEnginesMessagesAndAnswersNullOnceAborted) {
  ExpectWesternCodePages();
  InstallGame("C:\\Games\\Demo");
  BridgeRun run("C:\\Patch\\boxes",
                "on-null continue\n"
                "call 4 text disk \\x82rror\n"
                "call 17 text Insert disk \\x82\n"
                "call 19\n"
                "call 7 text readme.txt\n"
                "call 2 text unlisted \\x82\n"
                "call 13\n"
                "call 15\n"
                "call 19\n"
                "result 0\n");
  HWND main = run.Proceed();
  ExpectBoxAndAnswer(run, main, {"Patch Error", "disk \xe9rror", BoxIcon::Error, OK_ONLY});
  ExpectBoxAndAnswer(run, main, {"Patch", "Insert disk \x82", BoxIcon::None, OK_ONLY});
  ExpectBoxAndAnswer(run, main, {"Patch Warning", "unlisted \xe9", BoxIcon::Warning, {IDOK, IDCANCEL}});
  ExpectBoxAndAnswer(run, main, {"Abort", "Callback 0x0d:  Patch is corrupt.", BoxIcon::None, OK_ONLY});
  ExpectBoxAndAnswer(run, main, {"Patch", "This patch is password protected.", BoxIcon::None, OK_ONLY});
  // The engine returned 0, but the run was aborted.
  ExpectBoxAndAnswer(run, main, {"", "Update Aborted", BoxIcon::Information, OK_ONLY});
  EXPECT_EQ(run.process().exitCodeWithin(), 1u);
  EXPECT_EQ(run.Answers(), (std::vector<std::string>{"4 empty", "17 empty", "19 Y", "7 empty", "2 empty", "13 null",
                                                     "15 null", "19 null"}));
  // The error text was converted in the engine's own buffer, the prompt left as it was.
  EXPECT_EQ(LogValue(run.Log(), "text-after 4 "), Hex("disk \xe9rror"));
  EXPECT_EQ(LogValue(run.Log(), "text-after 17 "), Hex("Insert disk \x82"));
  EXPECT_EQ(LogValue(run.Log(), "return "), "0");
  EXPECT_EQ(VersionSubkeys(), "1.00;");
  EXPECT_EQ(run.process().programsItStarted(), std::vector<std::string>{});
}

TEST(BridgeThroughLauncher, AppliesTheWarningPolicyWithTheLastFileName) {
  ExpectWesternCodePages();
  InstallGame("C:\\Games\\Demo");
  BridgeRun run("C:\\Patch\\warnings",
                "call 7 text relnotes.txt\n"
                "call 8\n"
                "call 2 text judged with relnotes.txt\n"
                "call 7 text d\\x82\\vxshell.dll\n"
                "call 1 text WARNING WPT0015: first\n"
                "call 2 text tolerated once\n"
                "call 1 text warning wpt0036: second\n"
                "call 2 text not twice \\x82\n"
                "call 8\n"
                "result 0\n");
  HWND main = run.Proceed();
  // The name in the caption is as the engine sent it; the text is converted.
  ExpectBoxAndAnswer(run, main,
                     {"Patch Error - file \"d\x82\\vxshell.dll\"", "not twice \xe9", BoxIcon::Warning, OK_ONLY});
  ExpectBoxAndAnswer(run, main, {"", "Update Aborted", BoxIcon::Information, OK_ONLY});
  EXPECT_EQ(run.process().exitCodeWithin(), 1u);
  EXPECT_EQ(run.Answers(), (std::vector<std::string>{"7 empty", "8 empty", "2 empty", "7 empty", "1 empty", "2 empty",
                                                     "1 empty", "2 null"}));
}

TEST(BridgeThroughLauncher, KeepsAQuitMessageThatArrivesDuringTheRun) {
  InstallGame("C:\\Games\\Demo");
  BridgeRun run("C:\\Patch\\quit", "call 3\ntouch reached\nwait-until-file go\ncall 3\nresult 0\n");
  run.Proceed();
  ASSERT_TRUE(run.WaitForEngine("reached"));
  vxdriver::postQuit(run.process().threadId(), 7);
  run.ReleaseEngine("go");
  // The launch sequence gets the message after the engine and ends with its code, showing nothing.
  EXPECT_EQ(run.process().exitCodeWithin(), 7u);
  EXPECT_EQ(run.Answers(), (std::vector<std::string>{"3 empty", "3 empty"}));
  EXPECT_EQ(VersionSubkeys(), "1.00;");
}
