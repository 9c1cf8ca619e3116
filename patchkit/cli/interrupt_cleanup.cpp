#include "patchkit/cli/interrupt_cleanup.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/progress_bar.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <thread>
#endif

namespace fs = std::filesystem;

namespace vxcli {
namespace {

std::mutex g_lock;
std::vector<fs::path> g_paths;

[[noreturn]] void cleanUpAndExit() {
  std::lock_guard<std::mutex> hold(g_lock);
  ProgressBar::wipeLine();
  for (const fs::path& p : g_paths) {
    // A worker may still be adding a file to a folder being removed: try again a few times.
    std::error_code ec;
    int attempts = 0;
    do fs::remove_all(p, ec);
    while (ec && ++attempts < 8);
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
