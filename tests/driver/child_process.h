// A program started by a test, with its ids, its exit code and a record of what it started itself.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/polling.h"

namespace vxdriver {

// The program runs in a job object of its own, so the test can tell afterwards whether it started
// any other program (the game, say), even one that has ended again. Whatever still runs in the job
// is killed when the object goes, so a failed test leaves nothing behind.
class ChildProcess {
 public:
  // Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(const std::string& exePath, const std::string& arguments = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  DWORD processId() const { return info_.dwProcessId; }
  // The thread that entered the program's entry point.
  DWORD threadId() const { return info_.dwThreadId; }

  bool hasExited() const;
  // True when the program has ended within the time-out.
  bool waitForExit(DWORD timeoutMs = kDefaultTimeoutMs) const;
  // The exit code, once the program has ended; nothing while it runs.
  std::optional<DWORD> exitCode() const;
  // Waits for the end; on time-out the program is killed and nothing is returned.
  std::optional<DWORD> exitCodeWithin(DWORD timeoutMs = kDefaultTimeoutMs);
  void kill();

  // Every process that ever ran in the job, this program included.
  DWORD processesEverStarted() const;
  // The image file name (lower case, no folder) of every process that was started in the job,
  // this program first, in the order the job reported them; "?" for one that was gone before
  // its name could be read.
  std::vector<std::string> programsEverStarted() const;
  // What the program itself started: programsEverStarted() without the program and without
  // Wine's desktop program (explorer.exe), which Wine starts from whichever program first
  // needs the desktop, inside that program's job.
  std::vector<std::string> programsItStarted() const;

 private:
  struct StartLog;
  PROCESS_INFORMATION info_{};
  HANDLE job_ = nullptr;
  std::unique_ptr<StartLog> starts_;
};

}  // namespace vxdriver
