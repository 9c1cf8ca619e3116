// One update at a time per game folder, between real processes: a second run while the first
// holds the folder (recovery included) ends at once with AnotherUpdateRunning and touches nothing,
// and runs started together leave the folder wholly new, their exit codes saying who did it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "apply_fixture.h"
#include "faulty_file_system.h"
#include "patchapply/posix_file_system.h"
#include "patchformat/byte_source.h"

namespace vxapply::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0, kExitLocked = 10, kExitOther = 20;

int exitCodeOf(const ApplyResult& result) {
  return result.ok() ? kExitOk : result.code == ResultCode::AnotherUpdateRunning ? kExitLocked : kExitOther;
}

// Runs `work` in a child process and gives its pid; the child ends with the exit code it returns.
pid_t spawn(const std::function<int()>& work) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  return pid;
}

int exitOf(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    closeWrite();
    if (fds[0] >= 0) ::close(fds[0]);
  }
  void signal() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  bool wait() {
    char c;
    return ::read(fds[0], &c, 1) >= 0;
  }
  void closeWrite() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
};

// Tells the parent when the run reaches a chosen call, then waits there until allowed on.
class PausingRecorder : public Recorder {
 public:
  PausingRecorder(std::string call, Pipe& reached, Pipe& goOn)
      : call_(std::move(call)), reached_(reached), goOn_(goOn) {}
  Answer fileBegin(const std::string& path) override { return pauseAt("begin " + path, Recorder::fileBegin(path)); }
  Answer fileDone() override { return pauseAt("done " + std::to_string(++done_), Recorder::fileDone()); }

 private:
  Answer pauseAt(const std::string& call, Answer answer) {
    if (call == call_) {
      reached_.signal();
      goOn_.wait();
    }
    return answer;
  }
  std::string call_;
  Pipe& reached_;
  Pipe& goOn_;
  int done_ = 0;
};

TEST(UpdateLock, IsExclusiveBetweenObjectsAndEndsWithTheHolder) {
  TempFolder folder;
  PosixFileSystem first(folder.path().string()), second(folder.path().string());
  std::unique_ptr<FolderLock> held = first.lockForUpdate();
  ASSERT_TRUE(held);
  EXPECT_FALSE(second.lockForUpdate());
  EXPECT_EQ(exitOf(spawn([&] { return PosixFileSystem(folder.path().string()).lockForUpdate() ? 0 : 1; })), 1);
  held.reset();
  EXPECT_TRUE(second.lockForUpdate());
  EXPECT_TRUE(fs::is_empty(folder.path()));  // natively the lock leaves nothing behind
}

// The first run is held at a chosen point; meanwhile a second run, an apply or a recovery alone,
// must end at once without changing a byte; the first then finishes.
TEST(UpdateLock, ASecondRunWhileTheFirstWorksTouchesNothing) {
  struct Case {
    const char* pauseAt;
    bool secondOnlyRecovers;
  };
  const Case cases[] = {
      {"begin added/sub/new.txt", false}, {"begin game.exe", true}, {"done 7", false}, {"done 7", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pauseAt) + (c.secondOnlyRecovers ? ", recovery" : ", apply"));
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    Pipe reached, goOn;
    pid_t first = spawn([&] {
      PausingRecorder recorder(c.pauseAt, reached, goOn);
      return exitCodeOf(applyTo(folder.path(), gamePatch(), recorder));
    });
    ASSERT_TRUE(reached.wait());
    Tree during = readTree(folder.path());
    ASSERT_EQ(during.count(".vxupdate-work/journal"), 1u);
    pid_t second = spawn([&] {
      PosixFileSystem posix(folder.path().string());
      vxpatch::MemoryByteSource patch(gamePatch());
      if (c.secondOnlyRecovers) return exitCodeOf(recoverInterruptedUpdate(patch, 0, posix));
      Recorder recorder;
      ApplyResult result = applyPatch(patch, 0, posix, recorder);
      // Told once, as a failure, before anything else.
      bool toldOnce = recorder.calls.size() == 1 && recorder.calls[0].rfind("error another update", 0) == 0;
      return toldOnce ? exitCodeOf(result) : kExitOther;
    });
    EXPECT_EQ(exitOf(second), kExitLocked);
    EXPECT_EQ(readTree(folder.path()), during);
    goOn.signal();
    EXPECT_EQ(exitOf(first), kExitOk);
    EXPECT_EQ(readTree(folder.path()), withParents(newGame()));
  }
}

// A folder left by a run cut off in the middle of its moves.
void crashMidMove(const fs::path& folder) {
  std::vector<std::string> operations;
  {
    TempFolder probe;
    writeTree(probe.path(), oldGame());
    PosixFileSystem posix(probe.path().string());
    FaultyFileSystem counting(posix);
    Recorder recorder;
    ASSERT_TRUE(applyTo(probe.path(), gamePatch(), recorder, &counting).ok());
    operations = counting.log();
  }
  size_t moves = 0, at = 0;
  for (size_t i = 0; i < operations.size() && moves < 5; ++i)
    if (operations[i].rfind("move ", 0) == 0) ++moves, at = i + 1;
  PosixFileSystem posix(folder.string());
  FaultyFileSystem faulty(posix);
  faulty.losePowerAt(at);
  Recorder recorder;
  EXPECT_THROW(applyTo(folder, gamePatch(), recorder, &faulty), PowerLost);
}

TEST(UpdateLock, RunsStartedTogetherLeaveTheFolderWhollyNew) {
  constexpr int kTrials = 16, kRuns = 3;
  int locked = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    bool fromACrash = trial % 2 == 1;
    SCOPED_TRACE("trial " + std::to_string(trial) + (fromACrash ? ", after a crash" : ""));
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    if (fromACrash) crashMidMove(folder.path());
    Pipe start;
    std::vector<pid_t> runs;
    for (int r = 0; r < kRuns; ++r)
      runs.push_back(spawn([&] {
        start.closeWrite();
        start.wait();  // all go at once, when the parent closes its end
        Recorder recorder;
        return exitCodeOf(applyTo(folder.path(), gamePatch(), recorder));
      }));
    start.closeWrite();
    int succeeded = 0;
    for (pid_t run : runs) {
      int code = exitOf(run);
      EXPECT_TRUE(code == kExitOk || code == kExitLocked) << code;
      succeeded += code == kExitOk;
      locked += code == kExitLocked;
    }
    EXPECT_GE(succeeded, 1);
    EXPECT_EQ(readTree(folder.path()), withParents(newGame()));
  }
  std::printf("runs refused as concurrent: %d of %d\n", locked, kTrials * kRuns);
}

}  // namespace
}  // namespace vxapply::testing
