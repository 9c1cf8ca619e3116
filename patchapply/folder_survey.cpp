#include "patchapply/folder_survey.h"

#include <algorithm>
#include <vector>

namespace vxapply {

namespace {

constexpr uint64_t kReportEvery = 16u << 20;

// Reads a whole file through the file system and hashes it; `chunk` hears of each piece read.
vxpatch::Hash256 hashFile(FileSystem& fs, const std::string& path, const std::function<void(size_t)>& chunk) {
  std::unique_ptr<ReadableFile> file = fs.openRead(path);
  std::vector<uint8_t> buffer(1 << 20);
  vxpatch::Sha256 sha;
  for (uint64_t at = 0, size = file->size(); at < size;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - at));
    file->readAt(at, buffer.data(), n);
    sha.update(buffer.data(), n);
    at += n;
    if (chunk) chunk(n);
  }
  return sha.finish();
}

}  // namespace

NodeInfo FolderSurvey::node(const std::string& path) {
  auto it = nodes_.find(path);
  if (it == nodes_.end()) it = nodes_.emplace(path, fs_.stat(path)).first;
  return it->second;
}

vxpatch::Hash256 FolderSurvey::hashOf(const std::string& path) {
  auto it = hashes_.find(path);
  if (it == hashes_.end()) {
    vxpatch::Hash256 hash = hashFile(fs_, path, [this](size_t bytes) {
      unreported_ += bytes;
      if (unreported_ < kReportEvery || !stillReading_) return;
      unreported_ = 0;
      stillReading_();
    });
    it = hashes_.emplace(path, hash).first;
  }
  return it->second;
}

bool FolderSurvey::matches(const NodeInfo& node, const std::string& path, vxpatch::NodeKind kind, uint64_t size,
                           const vxpatch::Hash256& hash, uint8_t hashBytes) {
  switch (kind) {
    case vxpatch::NodeKind::Absent:
      return node.type == NodeType::Absent;
    case vxpatch::NodeKind::Directory:
      return node.type == NodeType::Folder;
    case vxpatch::NodeKind::File:
      return node.type == NodeType::File && node.size == size && vxpatch::hashMatches(hashOf(path), hash, hashBytes);
  }
  return false;
}

bool FolderSurvey::holds(const vxpatch::DeltaSource& source) {
  return matches(node(source.path), source.path, vxpatch::NodeKind::File, source.size, source.hash, source.hashBytes);
}

PathState FolderSurvey::identify(const vxpatch::Entry& entry) {
  PathState state;
  state.node = node(entry.path);
  if (matches(state.node, entry.path, entry.newKind, entry.newSize, entry.newHash, entry.newHashBytes)) {
    state.found = Found::New;
    return state;
  }
  for (size_t i = 0; i < entry.oldStates.size(); ++i) {
    const vxpatch::OldState& old = entry.oldStates[i];
    if (matches(state.node, entry.path, old.kind, old.size, old.hash, old.hashBytes)) {
      state.found = Found::Old;
      state.oldState = i;
      return state;
    }
  }
  state.found = state.node.type == NodeType::Absent ? Found::Missing : Found::Unknown;
  return state;
}

}  // namespace vxapply
