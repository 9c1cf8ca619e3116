// `patchkit build --memory`: the build's peak, as the system counts it for the process, stays within
// the budget, on a pair whose inflated streams would take more at the default settings.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "cli_runner.h"
#include "tests/support/folder_tree.h"
#include "tests/support/noise.h"
#include "tests/support/temp_folder.h"

namespace vxtest {
namespace {

// A gzip file of `lines` lines of a game's text table, which repeats every 500 lines (so it
// inflates far), but for one line.
std::string gzipTable(size_t lines, size_t edit) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    size_t k = i % 500;
    text += "entity " + std::to_string(k) + " at " + std::to_string(k * 7919 % 100003) + "," +
            std::to_string((i == edit ? 1 : 0) + k * 104729 % 65521) + " layer " + std::to_string(k % 17) + "\n";
  }
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, uLong(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(text.data());
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

struct ChildRun {
  int status;
  long peakKiB;  // patchkit's largest resident set
  std::string err;
};

ChildRun runPatchkit(const TempFolder& temp, const std::string& args) {
  Outcome o =
      shell(temp, std::string(PEAK_MEMORY_EXE) + " " + shellWord(temp / "peak") + " " + PATCHKIT_EXE + " " + args);
  std::string peak = o.status == 0 ? readFile(temp / "peak") : "";
  return {o.status, peak.empty() ? 0 : std::stol(peak), o.err};
}

std::string buildArgs(const TempFolder& temp, const std::string& out) {
  return "build --old " + shellWord(temp / "old") + " --new " + shellWord(temp / "new") + " --out " +
         shellWord(temp / out);
}

TEST(PatchkitBuildMemory, TheBuildStaysWithinItsBudget) {
  TempFolder temp;
  writeFile(temp / "old/table.gz", gzipTable(480000, 0));
  writeFile(temp / "new/table.gz", gzipTable(480000, 123457));
  const long budgetMiB = 200;

  // Unbounded, seeing through the stream holds more than the budget: the pair is one where it
  // matters.
  ChildRun unbounded = runPatchkit(temp, buildArgs(temp, "unbounded.vxp"));
  ASSERT_EQ(unbounded.status, 0) << unbounded.err;
  EXPECT_GT(unbounded.peakKiB, budgetMiB * 1024);

  ChildRun bounded = runPatchkit(temp, buildArgs(temp, "bounded.vxp") + " --memory " + std::to_string(budgetMiB));
  ASSERT_EQ(bounded.status, 0) << bounded.err;
  EXPECT_GT(bounded.peakKiB, 0);
  EXPECT_LE(bounded.peakKiB, budgetMiB * 1024);
  Outcome info = patchkit(temp, "info " + shellWord(temp / "bounded.vxp"));
  EXPECT_EQ(info.status, 0) << info.err;
}

TEST(PatchkitBuildMemory, ABudgetNoDeltaFitsRefusesTheBuild) {
  TempFolder temp;
  writeFile(temp / "old/table.gz", gzipTable(1000, 0));
  writeFile(temp / "new/table.gz", gzipTable(1000, 5));
  Outcome o = patchkit(temp, buildArgs(temp, "p.vxp") + " --memory 100");
  EXPECT_EQ(o.status, 6);
  EXPECT_TRUE(contains(o.err, "memory budget of 100 MiB is too small")) << o.err;
  EXPECT_FALSE(std::filesystem::exists(temp / "p.vxp"));
}

// Thousands of files: the lists and the planning's indexes take a few MiB beyond the program's
// share, so a budget just above that share is refused after the scans, before any plan or delta.
TEST(PatchkitBuildMemory, ABudgetThePlanningDoesNotFitRefusesTheBuildBeforeAnyDelta) {
  TempFolder temp;
  for (uint32_t i = 0; i < 3000; ++i) {
    std::string name = "data/part_" + std::to_string(i % 10) + "/file_" + std::to_string(i) + ".bin";
    std::string content = noise(2048, i + 1);
    writeFile(temp / "old" / name, content);
    if (i % 100 == 0) content[i % 2048] ^= 1;
    writeFile(temp / "new" / name, content);
  }
  Outcome refused = patchkit(temp, buildArgs(temp, "p.vxp") + " --memory 66");
  EXPECT_EQ(refused.status, 6);
  EXPECT_TRUE(contains(refused.err, "memory budget of 66 MiB is too small: the folders' lists and the planning"))
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(temp / "p.vxp"));
  EXPECT_FALSE(std::filesystem::exists(temp / "p.vxp.blobs"));
  Outcome built = patchkit(temp, buildArgs(temp, "p.vxp") + " --memory 400");
  EXPECT_EQ(built.status, 0) << built.err;
}

TEST(PatchkitBuildMemory, ABudgetIsANumberOfMiB) {
  TempFolder temp;
  for (const char* wrong : {"0", "12x", "1234567890"}) {
    Outcome o = patchkit(temp, std::string("build --old a --new b --out p --memory ") + shellWord(std::string(wrong)));
    EXPECT_EQ(o.status, 2) << wrong;
    EXPECT_TRUE(contains(o.err, "--memory takes a number of MiB")) << wrong << ": " << o.err;
  }
}

}  // namespace
}  // namespace vxtest
