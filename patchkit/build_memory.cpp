#include "patchkit/build_memory.h"

#include "patchkit/source_picker.h"

namespace vxbuild {
namespace {

// A heap block's own overhead, and what a string beyond its inline buffer takes.
constexpr uint64_t kBlockOverhead = 16;
uint64_t heapOf(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 + kBlockOverhead : 0; }
template <class T>
uint64_t heapOf(const std::vector<T>& v) {
  return v.capacity() ? v.capacity() * sizeof(T) + kBlockOverhead : 0;
}

uint64_t sourcesMemory(const std::vector<vxpatch::DeltaSource>& sources) {
  uint64_t bytes = heapOf(sources);
  for (const vxpatch::DeltaSource& s : sources) bytes += heapOf(s.path);
  return bytes;
}

// Per path while planning, beside its manifest entry: its node in the set of all paths, one in the
// path index of each release that has it, and what grouping keeps of it (the pending delta, the
// group's member set and list).
constexpr uint64_t kSetNode = 64 + kBlockOverhead;
constexpr uint64_t kIndexNode = 64 + 8 + kBlockOverhead;
constexpr uint64_t kGrouping = 160;

}  // namespace

uint64_t scanMemory(const FolderScan& scan) {
  uint64_t bytes = heapOf(scan.nodes);
  for (const ScannedNode& node : scan.nodes) bytes += heapOf(node.path) + heapOf(node.sketch);
  return bytes;
}

uint64_t planningMemory(const std::vector<FolderScan>& olds, const FolderScan& newer) {
  uint64_t bytes = SourcePicker::memoryFor(olds, newer);
  auto perPath = [&](const FolderScan& scan) {
    for (const ScannedNode& n : scan.nodes) bytes += kSetNode + kIndexNode + 2 * n.path.size() + kGrouping;
  };
  for (const FolderScan& old : olds) perPath(old);
  perPath(newer);
  return bytes;
}

uint64_t planMemory(const PatchPlan& plan) {
  const vxpatch::Manifest& m = plan.manifest;
  uint64_t bytes = heapOf(m.entries) + heapOf(m.blobs);
  for (const vxpatch::Entry& e : m.entries) {
    bytes += heapOf(e.path) + heapOf(e.oldStates) + heapOf(e.releaseStates);
    for (const vxpatch::OldState& s : e.oldStates) bytes += sourcesMemory(s.sources);
  }
  bytes += heapOf(plan.jobs);
  for (const DeltaJob& job : plan.jobs) {
    bytes += sourcesMemory(job.sources) + heapOf(job.outputs);
    for (const DeltaOutput& out : job.outputs) bytes += heapOf(out.path);
  }
  return bytes;
}

std::string mib(uint64_t bytes) {
  constexpr uint64_t kMiB = uint64_t(1) << 20;
  return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

}  // namespace vxbuild
