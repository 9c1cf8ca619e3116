// Runs broken off at every file-system operation: by an I/O error the applier sees (it must undo
// everything itself) and by a power loss it does not survive (the next run's recovery must leave
// the folder wholly old or wholly new, and a new run must then finish the update). A power loss
// also takes whatever was written but not yet flushed.
#include <gtest/gtest.h>

#include "apply_fixture.h"
#include "faulty_file_system.h"
#include "patchapply/posix_file_system.h"

namespace vxapply::testing {
namespace {

// Operations of a whole undisturbed run, by name.
std::vector<std::string> operationsOfARun() {
  TempFolder folder;
  writeTree(folder.path(), oldGame());
  PosixFileSystem posix(folder.path().string());
  FaultyFileSystem counting(posix);
  Recorder recorder;
  EXPECT_TRUE(applyTo(folder.path(), gamePatch(), recorder, &counting).ok());
  return counting.log();
}

Recovery recoverPlainly(const std::filesystem::path& folder) {
  PosixFileSystem posix(folder.string());
  Recovery outcome = Recovery::NothingPending;
  vxpatch::MemoryByteSource patch(gamePatch());
  ApplyResult result = recoverInterruptedUpdate(patch, 0, posix, &outcome);
  EXPECT_TRUE(result.ok()) << result.message;
  return outcome;
}

TEST(Interruption, AnIoErrorAtAnyOperationIsUndone) {
  std::vector<std::string> operations = operationsOfARun();
  ASSERT_GT(operations.size(), 50u);
  size_t undone = 0;
  for (size_t n = 1; n <= operations.size(); ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n) + ": " + operations[n - 1]);
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    PosixFileSystem posix(folder.path().string());
    FaultyFileSystem faulty(posix);
    faulty.keepFlushesToItself();
    faulty.failAt(n, FsFailure::Other);
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), gamePatch(), recorder, &faulty);
    ASSERT_TRUE(faulty.failed());
    if (result.ok()) {
      // Only the tidying after the commit point may fail; the update stands and recovery tidies.
      recoverPlainly(folder.path());
      EXPECT_EQ(readTree(folder.path()), withParents(newGame()));
      continue;
    }
    ++undone;
    // The very first operation is the lock, the second the look for an earlier run's work folder.
    EXPECT_EQ(result.code, n == 2 ? ResultCode::RecoveryFailed : ResultCode::IoError) << result.message;
    EXPECT_EQ(recorder.count("error"), 1u);
    EXPECT_EQ(readTree(folder.path()), withParents(oldGame()));
  }
  EXPECT_GT(undone, operations.size() / 2);
}

// The first operation of a kind, failing in each way the disk can fail.
TEST(Interruption, FailuresMapToTheirResults) {
  std::vector<std::string> operations = operationsOfARun();
  auto first = [&](const std::string& prefix) {
    for (size_t i = 0; i < operations.size(); ++i)
      if (operations[i].rfind(prefix, 0) == 0) return i + 1;
    ADD_FAILURE() << "no operation " << prefix;
    return size_t(0);
  };
  struct Case {
    std::string operation;
    FsFailure failure;
    ResultCode code;
  };
  const std::vector<Case> cases = {
      {"move game.exe", FsFailure::InUse, ResultCode::FileInUse},
      {"set attributes of readonly.dat", FsFailure::AccessDenied, ResultCode::AccessDenied},
      {"write .vxupdate-work/new-", FsFailure::DiskFull, ResultCode::DiskFull},
      {"make folder .vxupdate-work", FsFailure::AccessDenied, ResultCode::AccessDenied},
      {"read game.exe", FsFailure::Other, ResultCode::IoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    PosixFileSystem posix(folder.path().string());
    FaultyFileSystem faulty(posix);
    faulty.failAt(first(c.operation), c.failure);
    Recorder recorder;
    EXPECT_EQ(applyTo(folder.path(), gamePatch(), recorder, &faulty).code, c.code);
    EXPECT_EQ(readTree(folder.path()), withParents(oldGame()));
  }
}

TEST(Interruption, PowerLossAtAnyOperationIsRecovered) {
  std::vector<std::string> operations = operationsOfARun();
  size_t rolledBack = 0, completed = 0, cutFiles = 0;
  for (size_t n = 1; n <= operations.size(); ++n) {
    SCOPED_TRACE("power lost at operation " + std::to_string(n) + ": " + operations[n - 1]);
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    {
      PosixFileSystem posix(folder.path().string());
      FaultyFileSystem faulty(posix);
      faulty.keepFlushesToItself();
      faulty.losePowerAt(n);
      Recorder recorder;
      EXPECT_THROW(applyTo(folder.path(), gamePatch(), recorder, &faulty), PowerLost);
      for (const auto& [path, durable] : faulty.unflushedFiles()) {
        std::filesystem::resize_file(folder.path() / path, durable);
        ++cutFiles;
      }
    }
    Recovery outcome = recoverPlainly(folder.path());
    Tree after = readTree(folder.path());
    if (after == withParents(oldGame())) {
      rolledBack += outcome == Recovery::RolledBack;
    } else {
      EXPECT_EQ(after, withParents(newGame()));
      completed += outcome == Recovery::Completed;
    }
    Recorder again;
    ApplyResult result = applyTo(folder.path(), gamePatch(), again);
    EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
    EXPECT_EQ(readTree(folder.path()), withParents(newGame()));
  }
  // Both sides of the commit point were hit.
  EXPECT_GT(rolledBack, 10u);
  EXPECT_GT(completed, 3u);
  EXPECT_GT(cutFiles, 0u);
}

// The next apply after a crash resolves the crash by itself before it starts.
TEST(Interruption, ApplyAfterACrashFinishesTheUpdate) {
  std::vector<std::string> operations = operationsOfARun();
  size_t moves = 0;
  for (size_t n = 1; n <= operations.size(); ++n) {
    if (operations[n - 1].rfind("move ", 0) != 0) continue;
    ++moves;
    SCOPED_TRACE("power lost at operation " + std::to_string(n) + ": " + operations[n - 1]);
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    {
      PosixFileSystem posix(folder.path().string());
      FaultyFileSystem faulty(posix);
      faulty.losePowerAt(n);
      Recorder recorder;
      EXPECT_THROW(applyTo(folder.path(), gamePatch(), recorder, &faulty), PowerLost);
    }
    Recorder again;
    ApplyResult result = applyTo(folder.path(), gamePatch(), again);
    EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
    EXPECT_EQ(readTree(folder.path()), withParents(newGame()));
  }
  EXPECT_GT(moves, 10u);
}

// A run that fails while moving files into place undoes itself; a crash cuts that undo short at each
// of its operations, and recovery finishes it: the folder is wholly old.
TEST(Interruption, RecoveryFinishesAnUndoThatACrashCutShort) {
  std::vector<std::string> operations = operationsOfARun();
  std::vector<size_t> moves;  // after the moving mark
  for (size_t i = 0; i < operations.size(); ++i)
    if (operations[i].rfind("move ", 0) == 0) moves.push_back(i + 1);
  ASSERT_GT(moves.size(), 5u);
  const size_t failing = moves[moves.size() / 2];
  std::vector<std::string> failedRun;
  {
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    PosixFileSystem posix(folder.path().string());
    FaultyFileSystem faulty(posix);
    faulty.failAt(failing, FsFailure::Other);
    Recorder recorder;
    ASSERT_EQ(applyTo(folder.path(), gamePatch(), recorder, &faulty).code, ResultCode::IoError);
    failedRun = faulty.log();
  }
  // The undo begins once the rolling-back mark is written and flushed.
  size_t undoBegins = failing;
  while (undoBegins < failedRun.size() && failedRun[undoBegins] != "flush .vxupdate-work/journal") ++undoBegins;
  // It ends when the work folder goes; a crash after that leaves nothing to recover.
  size_t undoEnds = undoBegins;
  while (undoEnds < failedRun.size() && failedRun[undoEnds] != "remove folder .vxupdate-work") ++undoEnds;
  ASSERT_LT(undoBegins + 5, undoEnds);
  ASSERT_LT(undoEnds, failedRun.size());
  for (size_t m = undoBegins + 2; m <= undoEnds + 1; ++m) {
    SCOPED_TRACE("power lost at operation " + std::to_string(m) + ": " + failedRun[m - 1]);
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    {
      PosixFileSystem posix(folder.path().string());
      FaultyFileSystem faulty(posix);
      faulty.failAt(failing, FsFailure::Other);
      faulty.losePowerAt(m);
      Recorder recorder;
      EXPECT_THROW(applyTo(folder.path(), gamePatch(), recorder, &faulty), PowerLost);
    }
    // Lost at the removal of the then empty work folder, nothing is left to undo: it is just removed.
    EXPECT_EQ(recoverPlainly(folder.path()), m <= undoEnds ? Recovery::RolledBack : Recovery::NothingPending);
    EXPECT_EQ(readTree(folder.path()), withParents(oldGame()));
  }
}

// A crash in the middle of moving files into place, then crashes during the recoveries that follow.
TEST(Interruption, RecoveryItselfMayBeInterrupted) {
  std::vector<std::string> operations = operationsOfARun();
  std::vector<size_t> crashPoints;
  for (size_t i = 0; i < operations.size(); ++i)
    if (operations[i].rfind("move ", 0) == 0) crashPoints.push_back(i + 1);
  ASSERT_GT(crashPoints.size(), 5u);
  for (size_t crash : {crashPoints[2], crashPoints[crashPoints.size() / 2], crashPoints.back()}) {
    TempFolder first;
    writeTree(first.path(), oldGame());
    {
      PosixFileSystem posix(first.path().string());
      FaultyFileSystem faulty(posix);
      faulty.losePowerAt(crash);
      Recorder recorder;
      EXPECT_THROW(applyTo(first.path(), gamePatch(), recorder, &faulty), PowerLost);
    }
    Tree crashed = readTree(first.path());
    ASSERT_EQ(crashed.count(".vxupdate-work/journal"), 1u);
    for (size_t m = 1;; ++m) {
      SCOPED_TRACE("crash at " + std::to_string(crash) + ", recovery cut at " + std::to_string(m));
      TempFolder folder;
      writeTree(folder.path(), crashed);
      PosixFileSystem posix(folder.path().string());
      FaultyFileSystem faulty(posix);
      faulty.keepFlushesToItself();
      faulty.losePowerAt(m);
      bool finished = true;
      try {
        vxpatch::MemoryByteSource patch(gamePatch());
        recoverInterruptedUpdate(patch, 0, faulty);
      } catch (const PowerLost&) {
        finished = false;
      }
      if (!finished) recoverPlainly(folder.path());
      EXPECT_EQ(readTree(folder.path()), withParents(oldGame()));
      if (finished) break;
    }
  }
}

}  // namespace
}  // namespace vxapply::testing
