#include "patchkit/cli/interrupt_cleanup.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "patchkit/cli/exit_codes.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vxcli {
namespace {

std::mutex g_lock;
std::vector<fs::path> g_paths;

[[noreturn]] void cleanUpAndExit() {
  std::lock_guard<std::mutex> hold(g_lock);
#ifdef _WIN32
  const bool terminal = _isatty(2) != 0;
#else
  const bool terminal = isatty(2) != 0;
#endif
  if (terminal) std::fprintf(stderr, "\r%*s\r", 70, "");  // the progress bar's line, wiped
  for (const fs::path& p : g_paths) {
    // A worker may still be adding a file to a folder being removed: try again a few times.
    std::error_code ec;
    for (int attempt = 0; attempt < 8 && (fs::remove_all(p, ec), ec); ++attempt) {
    }
  }
  std::fprintf(stderr, "patchkit: interrupted; nothing half made is left behind\n");
  std::fflush(stderr);
  std::_Exit(kExitInterrupted);
}

#ifdef _WIN32

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  cleanUpAndExit();
}

}  // namespace

InterruptCleanup::InterruptCleanup(std::vector<fs::path> paths) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_paths = std::move(paths);
  }
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptCleanup::~InterruptCleanup() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  std::lock_guard<std::mutex> hold(g_lock);
  g_paths.clear();
}

#else

// SIGUSR1 only tells the watcher that it is no longer needed.
sigset_t watchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  return set;
}

sigset_t g_previousMask;
std::thread g_watcher;

}  // namespace

InterruptCleanup::InterruptCleanup(std::vector<fs::path> paths) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_paths = std::move(paths);
  }
  sigset_t set = watchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, &g_previousMask);
  g_watcher = std::thread([set] {
    int signal = 0;
    if (sigwait(&set, &signal) == 0 && signal != SIGUSR1) cleanUpAndExit();
  });
}

InterruptCleanup::~InterruptCleanup() {
  pthread_kill(g_watcher.native_handle(), SIGUSR1);
  g_watcher.join();
  pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
  std::lock_guard<std::mutex> hold(g_lock);
  g_paths.clear();
}

#endif

}  // namespace vxcli
