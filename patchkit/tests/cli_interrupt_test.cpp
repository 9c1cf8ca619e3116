// Ctrl-C in the middle of a build, on a terminal: the progress line is wiped, the spool of deltas
// and the unfinished patch are removed, and the exit code says it was interrupted.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cli_runner.h"
#include "tests/support/noise.h"

extern char** environ;

namespace vxtest {
namespace {

namespace fs = std::filesystem;

TEST(PatchkitInterrupt, CtrlCDuringABuildLeavesNothingBehind) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) here";
  TempFolder temp;
  // Large enough that encoding lasts well past the moment its spool folder appears.
  writeFile(temp / "v1/big.bin", noise(3000000, 5));
  writeFile(temp / "v2/big.bin", noise(1500000, 5) + noise(1500000, 6));
  const fs::path out = temp / "u.vxp";
  // The shell writes its pid and becomes patchkit, so the signal goes to patchkit alone, as the
  // terminal's Ctrl-C would.
  std::string inner = "echo $$ > " + shellWord(temp / "pid") + "; exec " + PATCHKIT_EXE + " build --threads 1 --old " +
                      shellWord(temp / "v1") + " --new " + shellWord(temp / "v2") + " --out " + shellWord(out);
  std::string line =
      "script -qec " + shellWord("sh -c " + shellWord(inner)) + " /dev/null >" + shellWord(temp / "terminal") + " 2>&1";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t script;
  ASSERT_EQ(posix_spawn(&script, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  const fs::path spool = out.string() + ".blobs";
  int status = 0;
  bool exited = false;
  while (!fs::exists(spool) || readFile(temp / "pid").empty()) {
    if (waitpid(script, &status, WNOHANG) == script) {
      exited = true;
      break;
    }
    std::this_thread::yield();
  }
  ASSERT_FALSE(exited) << "the build ended before it could be interrupted: " << readFile(temp / "terminal");
  ASSERT_EQ(kill(pid_t(std::atol(readFile(temp / "pid").c_str())), SIGINT), 0);
  ASSERT_EQ(waitpid(script, &status, 0), script);

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_FALSE(fs::exists(spool));
  EXPECT_FALSE(fs::exists(out.string() + ".partial"));
  EXPECT_FALSE(fs::exists(out));
  const std::string terminal = readFile(temp / "terminal");
  EXPECT_TRUE(contains(terminal, "%")) << terminal;  // a bar was drawn
  EXPECT_TRUE(contains(terminal, "\r" + std::string(70, ' ') + "\rpatchkit: interrupted")) << terminal;
}

}  // namespace
}  // namespace vxtest
