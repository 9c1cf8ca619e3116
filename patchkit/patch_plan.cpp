#include "patchkit/patch_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "patchapply/folder_transaction.h"
#include "patchformat/manifest_codec.h"
#include "patchformat/patch_path.h"
#include "codec/content/regions.h"
#include "patchkit/build_error.h"
#include "patchkit/file_bytes.h"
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

// Files whose delta is made together share what the codec learns (their kind of content, a change
// they all carry) instead of each starting cold. A group stays within the decoder's reach back
// into the new content, so a file can still copy from one made before it in the group.
constexpr uint64_t kGroupBytes = uint64_t(16) << 20;
// Sources a group keeps free while its files are gathered, for the files it draws on as a whole.
constexpr size_t kGroupSourceRoom = 8;
// What a group may read beyond what its files picked: its own size twice and this much more.
constexpr uint64_t kGroupSourceBytes = uint64_t(16) << 20;

// A delta a path's old state needs, before it is put in a group.
struct PendingDelta {
  size_t entry = 0;
  uint32_t state = 0;
  uint64_t releases = 0;  // the old releases in that state
  std::vector<vxpatch::DeltaSource> sources;
  bool alone = false;                 // its delta is made in a blob of its own
  const ScannedNode* node = nullptr;  // the new file
};

// The content delta sees through a file's deflate streams only where the file starts its blob's
// output, as its containers are found by their structure within the file: such a file gets a blob
// of its own, and it holds content that shares little with its neighbours once inflated anyway.
bool holdsDeflate(const FolderScan& scan, const ScannedNode& node) {
  if (node.size == 0) return false;
  FileBytes bytes(nativePath(scan.root, node.path), node.size);
  return !vxcodec::content::findRegions(bytes.data(), bytes.size()).empty();
}

bool sameSource(const vxpatch::DeltaSource& a, const vxpatch::DeltaSource& b) {
  return a.from == b.from && a.path == b.path && a.hash == b.hash;
}

// Groups the deltas of states that the same old releases are in, in path order, up to groupBytes
// of new content a group (0: one file each): a group's sources exist in each of those releases,
// and its new sources come before its first file.
std::vector<DeltaJob> groupDeltas(vxpatch::Manifest& m, std::vector<PendingDelta>& pending, uint64_t groupBytes,
                                  const SourcePicker& picker) {
  std::vector<DeltaJob> jobs;
  std::vector<std::vector<const ScannedNode*>> nodesOf;  // per job
  std::vector<uint64_t> releasesOf;                      // per job
  std::map<uint64_t, size_t> openJob;                    // release set -> its job being filled
  std::map<uint64_t, size_t> firstOf;                    // release set -> first entry of that job
  std::map<uint64_t, std::set<std::string>> membersOf;
  std::set<size_t> aloneJobs;
  for (PendingDelta& p : pending) {
    const vxpatch::Entry& e = m.entries[p.entry];
    auto it = openJob.find(p.releases);
    std::vector<vxpatch::DeltaSource> needed;
    bool fits = groupBytes > 0 && it != openJob.end() && !p.alone && !aloneJobs.count(it->second);
    for (const vxpatch::DeltaSource& s : p.sources) {
      bool isNew = s.from == vxpatch::SourceFrom::New;
      if (fits && isNew && membersOf[p.releases].count(s.path)) continue;  // made earlier in the group
      if (fits && isNew && m.entries[firstOf[p.releases]].path <= s.path) fits = false;
      needed.push_back(s);
    }
    if (fits) {
      const DeltaJob& job = jobs[it->second];
      size_t more = 0;
      for (const vxpatch::DeltaSource& s : needed)
        if (std::none_of(job.sources.begin(), job.sources.end(), [&](auto& t) { return sameSource(s, t); })) ++more;
      fits = job.outputSize + e.newSize <= groupBytes &&
             job.sources.size() + more + kGroupSourceRoom <= vxpatch::kMaxDeltaSources;
    }
    if (!fits) {
      needed = p.sources;
      DeltaJob job;
      while (!(p.releases & (uint64_t(1) << job.sourceRelease))) ++job.sourceRelease;
      if (p.alone) aloneJobs.insert(jobs.size());
      openJob[p.releases] = jobs.size();
      firstOf[p.releases] = p.entry;
      membersOf[p.releases].clear();
      jobs.push_back(std::move(job));
      nodesOf.emplace_back();
      releasesOf.push_back(p.releases);
    }
    uint32_t blob = uint32_t(openJob[p.releases]);
    DeltaJob& job = jobs[blob];
    for (const vxpatch::DeltaSource& s : needed)
      if (std::none_of(job.sources.begin(), job.sources.end(), [&](auto& t) { return sameSource(s, t); }))
        job.sources.push_back(s);
    job.outputs.push_back({e.path, e.newSize, e.newHash});
    job.outputSize += e.newSize;
    membersOf[p.releases].insert(e.path);
    nodesOf[blob].push_back(p.node);
    vxpatch::OldState& state = m.entries[p.entry].oldStates[p.state];
    state.hasDelta = true;
    state.blob = blob;
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    DeltaJob& job = jobs[i];
    if (groupBytes == 0 || aloneJobs.count(i)) continue;
    std::vector<vxpatch::DeltaSource> more =
        picker.moreForGroup(nodesOf[i], job.sources, releasesOf[i], job.outputs.front().path,
                            vxpatch::kMaxDeltaSources - job.sources.size(), 2 * job.outputSize + kGroupSourceBytes);
    job.sources.insert(job.sources.end(), more.begin(), more.end());
  }
  for (vxpatch::Entry& e : m.entries)
    for (vxpatch::OldState& s : e.oldStates)
      if (s.hasDelta) s.sources = jobs[s.blob].sources;
  return jobs;
}

void truncateHash(vxpatch::Hash256& hash, uint8_t bytes) {
  std::fill(hash.bytes.begin() + bytes, hash.bytes.end(), uint8_t(0));
}

// Hashes only tell apart the files a path may hold (the new one, and old states of its size):
// the content the applier makes is proven by its blob's full output hash, and a file it finds
// new or old only decides what it does there (docs/patch-format.md). Sources are checked the same
// way, as what they decode to is proven too; a source is the file of the entry it names, so it
// takes that file's hash. Kept files are proven together by the listing hash, so each keeps only
// enough to be told from itself changed, unless a delta reads it.
void shortenHashes(vxpatch::Manifest& m, const std::vector<DeltaJob>& jobs) {
  // The one file of a delta keeps its full hash: it is the delta's output hash too.
  std::set<std::string> alone, read;
  for (const DeltaJob& job : jobs) {
    if (job.outputs.size() == 1) alone.insert(job.outputs[0].path);
    for (const vxpatch::DeltaSource& src : job.sources) read.insert(src.path);
  }
  m.keptListing = vxpatch::keptListingOf(m, [](const vxpatch::Entry& e) {
    return vxpatch::ListedFile{e.newSize, e.newHash};
  });
  for (vxpatch::Entry& e : m.entries) {
    std::vector<std::pair<vxpatch::Hash256, uint64_t>> files;  // distinct contents the path may hold
    if (e.newKind == NodeKind::File) files.push_back({e.newHash, e.newSize});
    std::vector<bool> keptAsNew;
    for (const vxpatch::OldState& s : e.oldStates) {
      keptAsNew.push_back(vxpatch::isNewFile(e, s));
      if (s.kind == NodeKind::File && !keptAsNew.back()) files.push_back({s.hash, s.size});
    }
    // The fewest bytes, from kMinHashBytes up, that no other content of that size starts with.
    auto tellApart = [&](const vxpatch::Hash256& hash, uint64_t size) {
      uint8_t bytes = vxpatch::kMinHashBytes;
      for (const auto& [other, otherSize] : files)
        if (otherSize == size && other != hash)
          while (bytes < vxpatch::kFullHashBytes && vxpatch::hashMatches(other, hash, bytes)) ++bytes;
      return bytes;
    };
    if (e.newKind == NodeKind::File) {
      e.newHashBytes = alone.count(e.path)                             ? vxpatch::kFullHashBytes
                       : vxpatch::isKeptFile(e) && !read.count(e.path) ? vxpatch::kMinKeptHashBytes
                                                                       : tellApart(e.newHash, e.newSize);
      truncateHash(e.newHash, e.newHashBytes);
    }
    for (size_t k = 0; k < e.oldStates.size(); ++k) {
      vxpatch::OldState& s = e.oldStates[k];
      if (s.kind == NodeKind::File) s.hashBytes = keptAsNew[k] ? e.newHashBytes : tellApart(s.hash, s.size);
      truncateHash(s.hash, s.hashBytes);
    }
    // The listing proves a kept file's size with its content: no need to list it as well.
    if (e.newKind == NodeKind::File && !vxpatch::sizeListed(e)) {
      e.newSize = 0;
      for (vxpatch::OldState& s : e.oldStates) s.size = 0;
    }
  }
  for (vxpatch::Entry& e : m.entries)
    for (size_t k = 0; k < e.oldStates.size(); ++k) {
      size_t release = size_t(std::find(e.releaseStates.begin(), e.releaseStates.end(), k) - e.releaseStates.begin());
      for (vxpatch::DeltaSource& src : e.oldStates[k].sources) {
        const vxpatch::Entry& from = *vxpatch::findEntry(m, src.path);
        const bool isNew = src.from == vxpatch::SourceFrom::New;
        src.hash = isNew ? from.newHash : vxpatch::releaseState(from, release).hash;
        src.hashBytes = isNew ? from.newHashBytes : vxpatch::releaseState(from, release).hashBytes;
      }
    }
}

}  // namespace

PatchPlan planPatch(const std::vector<FolderScan>& olds, const std::vector<std::string>& oldLabels,
                    const FolderScan& newer, const std::string& newLabel, bool separateDeltas) {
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

  SourcePicker picker(olds, newer);
  PatchPlan plan;
  plan.manifest.oldReleases = oldLabels;
  plan.manifest.newRelease = newLabel;
  std::vector<PendingDelta> pending;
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
      pending.push_back({plan.manifest.entries.size(), k, mask,
                         picker.pick(*now, s.kind == NodeKind::File ? &s.hash : nullptr, mask),
                         !separateDeltas && holdsDeflate(newer, *now), now});
    }
    // Made before every path after it, so it may be read by their deltas.
    if (now && now->kind == NodeKind::File) picker.addNew(*now);
    plan.manifest.entries.push_back(std::move(e));
  }
  plan.jobs = groupDeltas(plan.manifest, pending, separateDeltas ? 0 : kGroupBytes, picker);
  plan.manifest.blobs.resize(plan.jobs.size());
  shortenHashes(plan.manifest, plan.jobs);
  return plan;
}

}  // namespace vxbuild
