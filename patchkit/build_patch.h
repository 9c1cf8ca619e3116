// patchkit build: old release folder(s) and the new one in, a checked patch file out.
#pragma once
#include <filesystem>
#include <vector>

#include "patchformat/manifest.h"
#include "patchkit/build_progress.h"

namespace vxbuild {

struct BuildOptions {
  std::vector<std::filesystem::path> oldFolders;
  std::filesystem::path newFolder;
  std::filesystem::path out;
  std::vector<std::string> oldLabels;  // one per old folder; empty: each folder's name
  std::string newLabel;                // empty: the new folder's name
  unsigned threads = 0;                // 0: all cores; the bytes written do not depend on it
  // One delta per file: larger, but in a partial update a file not as the patch knows then
  // holds back no file but itself (docs/patch-format.md).
  bool separateDeltas = false;
  uint64_t memoryBudget = 0;  // bytes the build holds at most (EncodeSettings); 0: defaultMemoryBudget()
  Progress progress;
};

// Writes the patch to a temporary file beside `out`, reads it back and verifies it, then puts it
// in place, so `out` is either a whole, checked patch or untouched. Returns its manifest.
// Throws BuildError (BudgetTooSmall when a delta cannot fit the memory budget).
vxpatch::Manifest buildPatch(const BuildOptions& options);

// What a build makes beside `out` and removes again: the spool of large deltas, the unchecked patch.
std::vector<std::filesystem::path> scratchPathsOf(const std::filesystem::path& out);

// The label a release gets in the patch unless one is given: its folder's name.
std::string releaseLabel(const std::filesystem::path& folder);

}  // namespace vxbuild
