// How a run through the real launcher ends: stopped by the user, and by each kind of engine result.
#include <gtest/gtest.h>
#include <windows.h>

#include "bridge_run.h"
#include "test_files.h"

using vxdriver::BoxIcon;

namespace {

const std::vector<int> OK_ONLY = {IDOK};

// The exit code, once the run has ended without any message box coming up.
DWORD EndsWithoutBox(BridgeRun& run) {
  // Stays true once a box has been found, so a box that closes again before the process exits
  // still fails the test.
  bool boxSeen = false;
  // Polling stops at a box as well as at the exit, because a process showing a box would otherwise
  // sit waiting for an answer that nobody gives.
  bool ended = vxdriver::pollUntil([&] {
    boxSeen = boxSeen || vxdriver::findMessageBox(run.process().processId());
    return boxSeen || run.process().hasExited();
  });
  EXPECT_TRUE(ended);
  EXPECT_FALSE(boxSeen);
  // With no exit code to read, 0xDEAD is returned, so the caller's comparison with 0 or 1 fails
  // instead of an empty optional being read.
  return run.process().exitCodeWithin().value_or(0xDEAD);
}

// The touch and wait-until-file steps park the engine between call 7 and call 5: a test waits for
// "reached", asks for the stop, then releases the engine with "go". With "on-null continue" the
// script goes on after a null answer, so calls 5 and 8 are both made and the engine still ends
// with result 0.
const char STOPPABLE[] =
    "on-null continue\n"
    "call 7 text data\\vxsim.dll\n"
    "touch reached\n"
    "wait-until-file go\n"
    "call 5 u16 100\n"
    "call 8\n"
    "result 0\n";

}  // namespace

TEST(RunEnd, CancelInTheProgressDialogAbortsEvenWhenTheEngineThenSucceeds) {
  InstallGame("C:\\Games\\Demo");
  std::vector<std::string> before = EngineTempFiles();
  BridgeRun run("C:\\Patch\\cancel", STOPPABLE);
  HWND main = run.Proceed();
  HWND dialog = run.WaitForProgressDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(run.WaitForEngine("reached"));
  // The request has to come before the release: the engine is still parked here, so call 5 is the
  // first one that can meet the Cancel.
  vxdriver::requestClose(dialog, vxdriver::CloseRequest::SystemCommand);
  run.ReleaseEngine("go");
  ExpectBoxAndAnswer(run, main, {"", "Update Aborted", BoxIcon::Information, OK_ONLY});
  EXPECT_EQ(run.process().exitCodeWithin(), 1u);
  // The call that dispatched the Cancel answered null, and so did every later one.
  EXPECT_EQ(run.Answers(), (std::vector<std::string>{"7 empty", "5 null", "8 null"}));
  // The engine itself reported success, so the exit code of 1 above comes from the Cancel and not
  // from the engine's result.
  EXPECT_EQ(LogValue(run.Log(), "return "), "0");
  EXPECT_EQ(VersionSubkeys(), "1.00;");
  EXPECT_EQ(run.process().programsItStarted(), std::vector<std::string>{});
  EXPECT_EQ(EngineTempFiles(), before);
}

TEST(RunEnd, CloseOfTheMainWindowDuringTheRunEndsWithoutAMessage) {
  InstallGame("C:\\Games\\Demo");
  BridgeRun run("C:\\Patch\\close", STOPPABLE);
  HWND main = run.Proceed();
  ASSERT_TRUE(run.WaitForEngine("reached"));
  vxdriver::requestClose(main, vxdriver::CloseRequest::Message);
  run.ReleaseEngine("go");
  // The exit code is 1 as after a Cancel, but here no box may come up.
  EXPECT_EQ(EndsWithoutBox(run), 1u);
  EXPECT_EQ(run.Answers(), (std::vector<std::string>{"7 empty", "5 null", "8 null"}));
  EXPECT_EQ(VersionSubkeys(), "1.00;");
  EXPECT_EQ(run.process().programsItStarted(), std::vector<std::string>{});
}

TEST(RunEnd, EngineResultsAreReported) {
  struct Case {
    const char* result;
    const char* box;  // null: none
  };
  // 0x8001 from the engine, without any stop by the user, gives no box and exit code 0, whereas a
  // stop by the user gives 1.
  const Case cases[] = {
      {"0x8001", nullptr},
      {"0x8002", "Could not extract DLL.  Unable to continue."},
      {"3", "Patch was unsuccessful."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    InstallGame("C:\\Games\\Demo");
    std::vector<std::string> before = EngineTempFiles();
    BridgeRun run("C:\\Patch\\result", "call 7 text a.dll\nresult " + std::string(c.result) + "\n");
    HWND main = run.Proceed();
    if (c.box) {
      ExpectBoxAndAnswer(run, main, {"", c.box, BoxIcon::Information, OK_ONLY});
      EXPECT_EQ(run.process().exitCodeWithin(), 0u);
    } else {
      EXPECT_EQ(EndsWithoutBox(run), 0u);
    }
    // Base 0 lets strtoul read both notations: "0x8001" becomes 32769 and "3" stays 3, matching
    // the decimal number in the log.
    EXPECT_EQ(LogValue(run.Log(), "return "), std::to_string(strtoul(c.result, nullptr, 0)));
    EXPECT_EQ(VersionSubkeys(), "1.00;");
    EXPECT_EQ(run.process().programsItStarted(), std::vector<std::string>{});
    EXPECT_EQ(EngineTempFiles(), before);
  }
}

TEST(RunEnd, ALauncherWithoutAUsableEngineSaysSo) {
  InstallGame("C:\\Games\\Demo");
  std::vector<std::string> before = EngineTempFiles();
  BridgeRun run("C:\\Patch\\noengine", "result 0\n", "launcher_no_ordinal_one.exe");
  HWND main = run.Proceed();
  ExpectBoxAndAnswer(run, main, {"", "Could not extract DLL.  Unable to continue.", BoxIcon::Information, OK_ONLY});
  EXPECT_EQ(run.process().exitCodeWithin(), 0u);
  EXPECT_TRUE(run.Log().empty());
  EXPECT_EQ(VersionSubkeys(), "1.00;");
  EXPECT_EQ(EngineTempFiles(), before);
}
