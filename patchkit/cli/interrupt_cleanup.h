// Ctrl-C while a command makes files: what it had half made is removed, a progress line is ended,
// and the program exits with kExitInterrupted. Natively SIGINT and SIGTERM are taken by a thread
// of their own (so the clean-up runs as ordinary code, not in a signal handler); on Windows the
// console's control handler does the same. A signal that was ignored when patchkit started (nohup)
// stays ignored.
#pragma once
#include <filesystem>
#include <vector>

namespace vxcli {

class InterruptCleanup {
 public:
  // Arm before any worker thread starts, so that every thread leaves the signals to the watcher.
  explicit InterruptCleanup(std::vector<std::filesystem::path> paths);
  ~InterruptCleanup();  // disarms: what is made from now on is the command's to keep or remove
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
};

}  // namespace vxcli
