// From scanned releases to a manifest: what each path was in every old release and is in the new
// one, and for every old content that needs one, which old files its delta reads.
#pragma once
#include <string>
#include <vector>

#include "patchformat/manifest.h"
#include "patchkit/folder_scan.h"

namespace vxbuild {

// One new file a delta makes.
struct DeltaOutput {
  std::string path;
  uint64_t size = 0;
  vxpatch::Hash256 hash;
};

// Encoding job i makes blob i of the plan's manifest: its outputs one after another, in manifest
// order, from its sources one after another.
struct DeltaJob {
  std::vector<vxpatch::DeltaSource> sources;
  size_t sourceRelease = 0;  // an old folder that holds every source as named
  std::vector<DeltaOutput> outputs;
  uint64_t outputSize = 0;
};

struct PatchPlan {
  vxpatch::Manifest manifest;  // blob sizes and hashes are filled in once the jobs have run
  std::vector<DeltaJob> jobs;
};

// Throws BuildError when the releases cannot share one patch (too many, or a path spelled in
// another case in another release).
PatchPlan planPatch(const std::vector<FolderScan>& olds, const std::vector<std::string>& oldLabels,
                    const FolderScan& newer, const std::string& newLabel, bool separateDeltas = false);

}  // namespace vxbuild
