// What the builder holds beside its delta jobs, counted against the memory budget: the program,
// the scanned folders, the source picking while the plan is made, and the plan itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "patchkit/folder_scan.h"
#include "patchkit/patch_plan.h"

namespace vxbuild {

// The program, its threads and their buffers.
constexpr uint64_t kProgramMemory = uint64_t(64) << 20;

// Every node's path and sketch, held from the scan to the end of the build.
uint64_t scanMemory(const FolderScan& scan);

// About the most planning holds beside the scans: the source picker's indexes of every file's
// sketch and name, and the sets and maps of paths the plan is made from.
uint64_t planningMemory(const std::vector<FolderScan>& olds, const FolderScan& newer);

// The plan (its manifest and jobs), held while the deltas are made.
uint64_t planMemory(const PatchPlan& plan);

// "12 MiB", rounded up, for the messages of a budget too small.
std::string mib(uint64_t bytes);

}  // namespace vxbuild
