// From scanned releases to a manifest: what each path was in every old release and is in the new
// one, and for every old content that needs one, which old files its delta reads.
#pragma once
#include <string>
#include <vector>

#include "patchformat/manifest.h"
#include "patchkit/folder_scan.h"

namespace vxbuild {

// Encoding job i makes blob i of the plan's manifest.
struct DeltaJob {
  std::vector<vxpatch::DeltaSource> sources;
  size_t sourceRelease = 0;  // an old folder that holds every source as named
  std::string newPath;
  uint64_t newSize = 0;
  vxpatch::Hash256 newHash;
};

struct PatchPlan {
  vxpatch::Manifest manifest;  // blob sizes and hashes are filled in once the jobs have run
  std::vector<DeltaJob> jobs;
};

// Throws BuildError when the releases cannot share one patch (too many, or a path spelled in
// another case in another release).
PatchPlan planPatch(const std::vector<FolderScan>& olds, const std::vector<std::string>& oldLabels,
                    const FolderScan& newer, const std::string& newLabel);

}  // namespace vxbuild
