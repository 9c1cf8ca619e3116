// A run killed half-way leaves a journal; the next run resolves it before anything else.
#include <gtest/gtest.h>
#include <windows.h>

#include "patchengine/tests/engine_test_files.h"
#include "patchengine/tests/releases.h"
#include "patchengine/tests/recording_callback.h"
#include "patchengine/tests/update_exe.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_program.h"

namespace {

using namespace engine_test;
using namespace vxtest;

// Runs the child program that kills itself at the nth callback call with the given identifier and
// hands back its exit code: 99 when that call came, 3 or 4 when the engine returned first. If the
// child cannot be started the result is ~0u, which the caller's check for 99 catches as well.
DWORD runKilledChild(const std::wstring& game, DWORD identifier, int nth) {
  std::wstring line = L"\"" + vxtest::besideTestProgram(L"engine_killed_run_child.exe").wstring() + L"\" \"" +
                      standardUpdateExe() + L"\" \"" + game + L"\" " + std::to_wstring(identifier) + L" " +
                      std::to_wstring(nth);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return ~0u;
  // A child still running after two minutes reports STILL_ACTIVE (259), which is not 99 either.
  WaitForSingleObject(process.hProcess, 120000);
  DWORD code = ~0u;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(InterruptedRun, TheNextRunRollsBackFirstThenUpdates) {
  struct Point {
    const char* name;
    DWORD identifier;
    int nth;
    bool leavesWork;  // whether the killed run had begun writing
  };
  // The new release has six files that are changed or added, so the sixth call with identifier 8
  // belongs to the last of them.
  const Point points[] = {
      {"while the patch is checked", 9, 2, false}, {"at the file count", 6, 1, false},
      {"at the third file", 7, 3, true},           {"in the middle of a file's progress", 5, 40, true},
      {"when the last file is done", 8, 6, true},
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    vxtest::TempFolder temp;
    std::wstring game = temp / L"Vantorix";
    writeTree(game, oldRelease());
    ASSERT_EQ(runKilledChild(game, point.identifier, point.nth), 99u);
    // Where writing had begun the folder must really differ from the old release, or the recovery
    // below would have nothing to undo.
    EXPECT_EQ(!(readTree(game) == oldRelease()), point.leavesWork);
    {
      // Stopped at its very first call, the next run has done its recovery and nothing else.
      Recorder recorder;
      recorder.stopWhen = [](const Call&) { return true; };
      EXPECT_EQ(runEngine(standardUpdateExe(), game), 0x8001u);
      Tree after = readTree(game);
      EXPECT_TRUE(after == oldRelease()) << describeDifference(oldRelease(), after);
    }
    // This Recorder can be made only because the block above has destroyed its own; a second one
    // alive at the same time throws.
    Recorder recorder;
    EXPECT_EQ(runEngine(standardUpdateExe(), game), 0u);
    Tree updated = readTree(game);
    EXPECT_TRUE(updated == newRelease()) << describeDifference(newRelease(), updated);
  }
}

}  // namespace
