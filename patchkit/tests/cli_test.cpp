// The patchkit program itself: its exit codes and what it prints, as release scripts see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "temp_tree.h"

namespace vxtest {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome patchkit(const TempTree& dir, const std::string& args) {
  std::string command = std::string(PATCHKIT_EXE) + " " + args + " >" + (dir / "stdout").string() +
                        " 2>" + (dir / "stderr").string();
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / "stdout"), readFile(dir / "stderr")};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PatchkitCli, HelpAndUsageErrors) {
  TempTree dir;
  struct Case {
    std::string args;
    int status;
    const char* text;  // expected in stdout for 0, in stderr otherwise
  } cases[] = {
      {"--help", 0, "Usage: patchkit COMMAND"},
      {"help build", 0, "--old DIR"},
      {"build --help", 0, "Usage: patchkit build"},
      {"info -h", 0, "Usage: patchkit info"},
      {"--help", 0, "Exit status:"},
      {"", 2, "no command given"},
      {"frobnicate", 2, "no command 'frobnicate'"},
      {"help frobnicate", 2, "no command 'frobnicate'"},
      {"build --new n --out o", 2, "--old is required"},
      {"build --old o --out o", 2, "--new is required"},
      {"build --old o --new n --new m --out o", 2, "--new is given twice"},
      {"build --old o --new n --out o --threads 0", 2, "--threads"},
      {"build --old o --new n --out o stray", 2, "no operand 'stray'"},
      {"build --bogus", 2, "unknown option --bogus"},
      {"build --old", 2, "--old needs a value"},
      {"info", 2, "one patch file"},
  };
  for (const Case& c : cases) {
    Outcome r = patchkit(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_TRUE(contains(c.status == 0 ? r.out : r.err, c.text)) << c.args << ": " << r.out << r.err;
  }
}

TEST(PatchkitCli, BuildThenInfo) {
  TempTree dir;
  dir.file("v1/game.exe", noise(5000, 1));
  dir.file("v1/data/old.dat", "old");
  dir.file("v2/game.exe", noise(5000, 1) + "patched");
  dir.file("v2/data/new.dat", "new");
  Outcome built = patchkit(dir, "build --old " + (dir / "v1").string() + " --new " + (dir / "v2").string() +
                                " --out " + (dir / "u.vxp").string());
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(contains(built.out, "from v1 to v2: 1 changed, 1 added, 1 removed, 1 unchanged")) << built.out;
  EXPECT_EQ(built.err, "");  // no progress bar when stderr is no terminal

  Outcome info = patchkit(dir, "info --files " + (dir / "u.vxp").string());
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(contains(info.out, "every checksum matches")) << info.out;
  EXPECT_TRUE(contains(info.out, "new release v2: 2 files")) << info.out;
  EXPECT_TRUE(contains(info.out, "game.exe (file, 5007 bytes")) << info.out;
  EXPECT_TRUE(contains(info.out, "from 1: changed, delta 1")) << info.out;
  EXPECT_TRUE(contains(info.out, "reading game.exe\n")) << info.out;
}

TEST(PatchkitCli, InfoOnBadInput) {
  TempTree dir;
  dir.file("v1/a", "a");
  dir.file("v2/a", "b");
  ASSERT_EQ(patchkit(dir, "build --old " + (dir / "v1").string() + " --new " + (dir / "v2").string() +
                              " --out " + (dir / "u.vxp").string()).status, 0);
  std::string good = readFile(dir / "u.vxp");
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x20;
  dir.file("flipped.vxp", flipped);
  dir.file("cut.vxp", good.substr(0, good.size() - 1));
  dir.file("text.vxp", "just some text");
  struct Case {
    const char* file;
    int status;
    const char* text;
  } cases[] = {
      {"flipped.vxp", 3, "corrupt patch"},
      {"cut.vxp", 3, "truncated patch"},
      {"text.vxp", 3, "not a patch"},
      {"missing.vxp", 1, "cannot open"},
  };
  for (const Case& c : cases) {
    Outcome r = patchkit(dir, "info " + (dir / c.file).string());
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_TRUE(contains(r.err, c.text)) << c.file << ": " << r.err;
  }
}

TEST(PatchkitCli, BuildFailureExitsOne) {
  TempTree dir;
  dir.file("v2/a", "b");
  Outcome r = patchkit(dir, "build --old " + (dir / "none").string() + " --new " + (dir / "v2").string() +
                            " --out " + (dir / "u.vxp").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "is not a folder")) << r.err;
}

}  // namespace
}  // namespace vxtest
