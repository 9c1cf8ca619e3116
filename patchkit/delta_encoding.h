// Runs a plan's delta jobs on all cores within a memory budget, and checks each delta by
// decoding it again before it is accepted, so a patch never carries a delta that does not apply.
#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "patchkit/blob_spool.h"
#include "patchkit/build_progress.h"
#include "patchkit/patch_plan.h"

namespace vxbuild {

struct EncodeSettings {
  unsigned threads = 0;  // 0: all cores
  // Most memory the whole build holds at once: the folders' lists, and the jobs running side by
  // side, each counted at what its encoder, inputs and check hold at most. A job gets the
  // largest inflated streams and match window that fit it alone; one that does not fit even at
  // the smallest throws BudgetTooSmall before anything is encoded.
  uint64_t memoryBudget = uint64_t(2) << 30;
  std::filesystem::path spoolFolder;  // where large deltas wait; must exist
};

struct EncodedDelta {
  std::unique_ptr<BlobSpool> spool;
  vxpatch::Hash256 outputHash;  // of the new files it makes, one after another
};

// Blob i of the result is the output of plan.jobs[i]. Throws BuildError (BudgetTooSmall).
std::vector<EncodedDelta> encodeDeltas(const PatchPlan& plan, const std::vector<FolderScan>& olds,
                                       const FolderScan& newer, const EncodeSettings& settings,
                                       const Progress& progress);

}  // namespace vxbuild
