#include "patchkit/patch_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "patchapply/folder_transaction.h"
#include "patchformat/manifest_codec.h"
#include "patchformat/patch_path.h"
#include "patchkit/build_error.h"
#include "patchkit/source_picker.h"

namespace vxbuild {
namespace {

using vxpatch::NodeKind;

using PathIndex = std::unordered_map<std::string, const ScannedNode*>;

PathIndex indexOf(const FolderScan& scan) {
  PathIndex index;
  for (const ScannedNode& n : scan.nodes) index.emplace(n.path, &n);
  return index;
}

vxpatch::OldState stateOf(const ScannedNode* node) {
  vxpatch::OldState s;
  if (!node) return s;
  s.kind = node->kind;
  if (node->kind == NodeKind::File) {
    s.size = node->size;
    s.hash = node->hash;
  }
  return s;
}

// One patch serves folders on Windows, where a name in another case is the same name.
void refuseCaseRenames(const std::set<std::string>& paths) {
  auto [a, b] = vxpatch::findCaseConflict(std::vector<std::string_view>(paths.begin(), paths.end()));
  if (!a.empty())
    throw BuildError("'" + a + "' and '" + b +
                     "' differ only in case between releases; rename one so the spelling is the same in all");
}

// The applier keeps its journal and staged files in a folder of this name inside the game folder.
void refuseReservedNames(const std::set<std::string>& paths) {
  std::string reserved = vxpatch::caseFoldKey(vxapply::kWorkFolder);
  for (const std::string& p : paths)
    if (vxpatch::caseFoldKey(p.substr(0, p.find('/'))) == reserved)
      throw BuildError("'" + p + "': the name " + vxapply::kWorkFolder + " is reserved for the updater");
}

std::string jobKey(const DeltaJob& job) {
  std::string key(job.newHash.bytes.begin(), job.newHash.bytes.end());
  for (const vxpatch::DeltaSource& s : job.sources) {
    key += char(s.from) + s.path + '\0';
    key.append(s.hash.bytes.begin(), s.hash.bytes.end());
  }
  return key;
}

void truncateHash(vxpatch::Hash256& hash, uint8_t bytes) {
  std::fill(hash.bytes.begin() + bytes, hash.bytes.end(), uint8_t(0));
}

// The shortest hash, from kMinHashBytes up, that no other file the path may hold (another old
// state of that size, or the new file) shares.
uint8_t bytesToTellApart(const vxpatch::Entry& e, const vxpatch::OldState& s) {
  std::vector<const vxpatch::Hash256*> others;
  if (e.newKind == NodeKind::File && e.newSize == s.size) others.push_back(&e.newHash);
  for (const vxpatch::OldState& t : e.oldStates)
    if (&t != &s && t.kind == NodeKind::File && t.size == s.size) others.push_back(&t.hash);
  uint8_t bytes = vxpatch::kMinHashBytes;
  for (const vxpatch::Hash256* other : others)
    while (bytes < vxpatch::kFullHashBytes && vxpatch::hashMatches(*other, s.hash, bytes)) ++bytes;
  return bytes;
}

// Old files are only told apart from the others the path may hold: the new content is proven by
// its full hash when it is made or found (docs/patch-format.md). Delta sources are checked the
// same way, as what they decode to is proven by the new file's full hash.
void shortenOldHashes(vxpatch::Manifest& m) {
  for (vxpatch::Entry& e : m.entries) {
    std::vector<uint8_t> lengths;
    for (const vxpatch::OldState& s : e.oldStates)
      lengths.push_back(s.kind != NodeKind::File || vxpatch::isNewFile(e, s) ? vxpatch::kFullHashBytes
                                                                             : bytesToTellApart(e, s));
    for (size_t k = 0; k < e.oldStates.size(); ++k) {
      vxpatch::OldState& s = e.oldStates[k];
      s.hashBytes = lengths[k];
      truncateHash(s.hash, s.hashBytes);
      for (vxpatch::DeltaSource& src : s.sources) {
        src.hashBytes = vxpatch::kMinHashBytes;
        truncateHash(src.hash, src.hashBytes);
      }
    }
  }
}

}  // namespace

PatchPlan planPatch(const std::vector<FolderScan>& olds, const std::vector<std::string>& oldLabels,
                    const FolderScan& newer, const std::string& newLabel) {
  if (olds.empty() || olds.size() > vxpatch::kMaxOldReleases)
    throw BuildError("a patch takes between 1 and " + std::to_string(vxpatch::kMaxOldReleases) + " old releases");
  std::vector<PathIndex> oldIndex;
  std::set<std::string> paths;
  for (const FolderScan& scan : olds) {
    oldIndex.push_back(indexOf(scan));
    for (const ScannedNode& n : scan.nodes) paths.insert(n.path);
  }
  PathIndex newIndex = indexOf(newer);
  for (const ScannedNode& n : newer.nodes) paths.insert(n.path);
  if (paths.empty()) throw NothingToPatch("the old and new folders are all empty: the patch would change nothing");
  refuseCaseRenames(paths);
  refuseReservedNames(paths);

  SourcePicker picker(olds);
  PatchPlan plan;
  plan.manifest.oldReleases = oldLabels;
  plan.manifest.newRelease = newLabel;
  std::map<std::string, uint32_t> blobOfJob;
  for (const std::string& path : paths) {
    vxpatch::Entry e;
    e.path = path;
    auto found = newIndex.find(path);
    const ScannedNode* now = found == newIndex.end() ? nullptr : found->second;
    vxpatch::OldState newState = stateOf(now);
    e.newKind = newState.kind;
    e.newSize = newState.size;
    e.newHash = newState.hash;
    for (size_t r = 0; r < olds.size(); ++r) {
      auto it = oldIndex[r].find(path);
      vxpatch::OldState s = stateOf(it == oldIndex[r].end() ? nullptr : it->second);
      size_t k = 0;
      while (k < e.oldStates.size() && !(e.oldStates[k].kind == s.kind && e.oldStates[k].hash == s.hash)) ++k;
      if (k == e.oldStates.size()) e.oldStates.push_back(s);
      e.releaseStates.push_back(uint32_t(k));
    }
    for (uint32_t k = 0; k < e.oldStates.size(); ++k) {
      vxpatch::OldState& s = e.oldStates[k];
      if (e.newKind != NodeKind::File || (s.kind == NodeKind::File && s.hash == e.newHash)) continue;
      uint64_t mask = 0;
      for (size_t r = 0; r < olds.size(); ++r)
        if (e.releaseStates[r] == k) mask |= uint64_t(1) << r;
      DeltaJob job;
      job.sources = picker.pick(*now, s.kind == NodeKind::File ? &s.hash : nullptr, mask);
      while (!(mask & (uint64_t(1) << job.sourceRelease))) ++job.sourceRelease;
      job.newPath = path;
      job.newSize = e.newSize;
      job.newHash = e.newHash;
      auto [it, fresh] = blobOfJob.emplace(jobKey(job), uint32_t(plan.jobs.size()));
      if (fresh) plan.jobs.push_back(std::move(job));
      s.hasDelta = true;
      s.blob = it->second;
      s.sources = plan.jobs[it->second].sources;
    }
    // Made before every path after it, so it may be read by their deltas.
    if (now && now->kind == NodeKind::File) picker.addNew(*now);
    plan.manifest.entries.push_back(std::move(e));
  }
  plan.manifest.blobs.resize(plan.jobs.size());
  shortenOldHashes(plan.manifest);
  return plan;
}

}  // namespace vxbuild
