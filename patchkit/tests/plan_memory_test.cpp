// What the builder counts against its memory budget beside the deltas (build_memory.h) is at least
// what the scans, the planning and the plan really hold: every allocation of this program is
// counted (counted_allocations.h), on releases of a few thousand files moved, edited and added.
#include <gtest/gtest.h>

#include <string>

#include "patchkit/build_memory.h"
#include "patchkit/folder_scan.h"
#include "patchkit/patch_plan.h"
#include "patchkit/tests/counted_allocations.h"
#include "tests/support/folder_tree.h"
#include "tests/support/noise.h"
#include "tests/support/temp_folder.h"

namespace vxbuild {
namespace {

constexpr size_t kFiles = 3000;

std::string pathOf(size_t i, bool moved) {
  return (moved ? "moved/" : "area_" + std::to_string(i % 7) + "/sub_" + std::to_string(i % 13) + "/") +
         "a_file_with_a_longer_name_" + std::to_string(i) + ".dat";
}

// Sizes from a few bytes to some 40 KiB, so sketches are both short and full.
std::string contentOf(size_t i) { return vxtest::noise<std::string>(16 + (i * 7919) % 40000, uint32_t(i + 1)); }

// Release `r` of three: each moves, edits and adds some files of the one before.
void writeRelease(const std::filesystem::path& root, int r) {
  for (size_t i = 0; i < kFiles + 200 * size_t(r); ++i) {
    std::string content = contentOf(i);
    if (i % 11 < size_t(r)) content[content.size() / 2] ^= 1;
    vxtest::writeFile(root / pathOf(i, i % 17 < size_t(r)), content);
  }
}

struct Case {
  const char* name;
  int olds;
  bool separateDeltas;
};

TEST(PlanMemory, TheCountsCoverWhatTheScansPlanningAndPlanHold) {
  const Case cases[] = {{"one old release", 1, false}, {"two old releases", 2, false}, {"a delta a file", 1, true}};
  vxtest::TempFolder temp;
  for (int r = 0; r < 3; ++r) writeRelease(temp / ("r" + std::to_string(r)), r);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FolderScan> olds;
    std::vector<std::string> labels;
    size_t before = vxtest::liveBytes();
    for (int r = 0; r < c.olds; ++r) {
      olds.push_back(scanFolder(temp / ("r" + std::to_string(r)), 0, {}));
      labels.push_back("r" + std::to_string(r));
    }
    FolderScan newer = scanFolder(temp / "r2", 0, {});
    uint64_t scans = scanMemory(newer);
    for (const FolderScan& old : olds) scans += scanMemory(old);
    EXPECT_LE(vxtest::liveBytes() - before, scans);

    before = vxtest::liveBytes();
    vxtest::resetPeak();
    PatchPlan plan = planPatch(olds, labels, newer, "r2", c.separateDeltas);
    size_t peak = vxtest::peakBytes() - before, held = vxtest::liveBytes() - before;
    ASSERT_FALSE(plan.jobs.empty());
    EXPECT_LE(held, planMemory(plan));
    EXPECT_LE(peak, planningMemory(olds, newer) + planMemory(plan));
    // Not counted many times over either: the counts stay within twice what is held.
    EXPECT_LE(planningMemory(olds, newer) + planMemory(plan), 2 * peak + (uint64_t(1) << 20));
  }
}

}  // namespace
}  // namespace vxbuild
