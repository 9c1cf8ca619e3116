/*
 * Classifies each path of a patch as new, old, missing or unknown by comparing what the disk holds
 * with the manifest. Two caches carry the work: nodes_ keeps what stat found and hashes_ keeps
 * content hashes, so one object goes on giving its first answer even if the disk changes later.
 * hashAhead is optional and only fills the caches in bulk; identify and holds reach the same
 * hashes through hashOf, one file at a time if need be.
 */
#include "patchapply/folder_survey.h"

#include <algorithm>
#include <vector>

namespace vxapply {

NodeInfo FolderSurvey::node(const std::string& path) {
  auto it = nodes_.find(path);
  if (it == nodes_.end()) it = nodes_.emplace(path, fs_.stat(path)).first;
  return it->second;
}

vxpatch::Hash256 FolderSurvey::hashOf(const std::string& path) {
  auto it = hashes_.find(path);
  if (it == hashes_.end())
    it = hashes_.emplace(path, hashFiles(fs_, {path}, {node(path).size}, progress_).front()).first;
  return it->second;
}

namespace {

// A kept file listed without its size is hashed whatever its size: the listing hash proves the size.
uint64_t listedOrFound(const vxpatch::Entry& entry, const NodeInfo& found) {
  return vxpatch::sizeListed(entry) ? entry.newSize : found.size;
}

}  // namespace

void FolderSurvey::addWanted(const std::string& path, uint64_t size,
                             std::vector<std::pair<std::string, uint64_t>>& wanted) {
  NodeInfo found = node(path);
  // A file of another size is left out because matches compares sizes first and would never ask
  // for its hash.
  if (found.type != NodeType::File || found.size != size || hashes_.count(path)) return;
  wanted.emplace_back(path, size);
}

// What identify and holds would hash: a file whose size is one a state of its entry has, and the
// old sources, of the sizes named, of every state the entry's path could be in.
void FolderSurvey::hashAhead(const vxpatch::Manifest& manifest) {
  std::vector<std::pair<std::string, uint64_t>> wanted;
  for (const vxpatch::Entry& entry : manifest.entries) {
    NodeInfo found = node(entry.path);
    if (entry.newKind == vxpatch::NodeKind::File) addWanted(entry.path, listedOrFound(entry, found), wanted);
    // Sources matter only for a state the path may really be in. With 500 bytes on disk and old
    // states of 500 and 700 bytes, only the first state's sources are wanted.
    for (const vxpatch::OldState& old : entry.oldStates) {
      bool couldBe = old.kind == vxpatch::NodeKind::File     ? found.type == NodeType::File && found.size == old.size
                     : old.kind == vxpatch::NodeKind::Absent ? found.type == NodeType::Absent
                                                             : found.type == NodeType::Folder;
      if (!couldBe) continue;
      if (old.kind == vxpatch::NodeKind::File) addWanted(entry.path, old.size, wanted);
      for (const vxpatch::DeltaSource& source : old.sources)
        if (source.from == vxpatch::SourceFrom::Old) addWanted(source.path, source.size, wanted);
    }
  }
  // In path order, as identify meets them, so the failure reported is the one it would meet first.
  std::sort(wanted.begin(), wanted.end());
  // Several entries may name one source. addWanted admits a path only with its found size, so
  // equal paths are equal pairs and each file is left once.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<std::string> paths;
  std::vector<uint64_t> sizes;
  for (auto& [path, size] : wanted) {
    paths.push_back(std::move(path));
    sizes.push_back(size);
  }
  std::vector<vxpatch::Hash256> hashes = hashFiles(fs_, paths, sizes, progress_);
  for (size_t i = 0; i < paths.size(); ++i) hashes_.emplace(paths[i], hashes[i]);
}

bool FolderSurvey::matches(const NodeInfo& node, const std::string& path, vxpatch::NodeKind kind, uint64_t size,
                           const vxpatch::Hash256& hash, uint8_t hashBytes) {
  switch (kind) {
    case vxpatch::NodeKind::Absent:
      return node.type == NodeType::Absent;
    case vxpatch::NodeKind::Directory:
      return node.type == NodeType::Folder;
    case vxpatch::NodeKind::File:
      // The order of the tests matters: hashOf may read the whole file, so it comes last, after
      // type and size have fitted.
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
  // The new state is tried first, so content that is also a listed old state counts as already
  // updated.
  if (matches(state.node, entry.path, entry.newKind, listedOrFound(entry, state.node), entry.newHash,
              entry.newHashBytes)) {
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
  // An absent path gets here only if neither the new state nor an old one is Absent.
  state.found = state.node.type == NodeType::Absent ? Found::Missing : Found::Unknown;
  return state;
}

}  // namespace vxapply
