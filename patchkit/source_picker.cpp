#include "patchkit/source_picker.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "patchformat/patch_path.h"

namespace vxbuild {
namespace {

constexpr size_t kMaxSources = 3;
constexpr double kGoodEnough = 0.5;      // a same-path source this alike needs no help
constexpr double kCovered = 0.9;         // chosen sources this alike together need no more
constexpr double kWorthReading = 0.1;    // below this an old file is not worth its encoding time
constexpr double kSameNameBonus = 0.25;  // a file of the same name elsewhere is likely a move
constexpr size_t kCommonValue = 64;      // a window in more old files than this says little
constexpr size_t kTinySketch = 8;        // fewer sampled windows than this: a file of a few KiB
// Sampled windows of the new file that the old sources lack and a new file has, before that new
// file is worth reading too.
constexpr size_t kWorthNewSource = 2;
// Dense windows of a group that a file must add before the whole file is worth reading for it.
constexpr size_t kWorthGroupSource = 3;
// A large file found by the dense sample must hold this share of what the group lacks: the dense
// sample of a group that lacks much is spread over content that one file cannot give.
constexpr size_t kDenseShare = 8;

struct Candidate {
  const ScannedNode* node;
  bool isNew;
  size_t windows;  // of those a group lacks
  vxpatch::SourceFrom from() const { return isNew ? vxpatch::SourceFrom::New : vxpatch::SourceFrom::Old; }
};

std::string foldedName(const std::string& path) {
  size_t slash = path.rfind('/');
  return vxpatch::caseFoldKey(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Whether the content sketched in `sketch` surely lacks the window sampled as `value`: a bottom-k
// sketch holds every value of its content below its largest one.
bool lacks(const ContentSketch& sketch, uint64_t value) {
  if (std::binary_search(sketch.begin(), sketch.end(), value)) return false;
  return sketch.size() < kSketchSize || value < sketch.back();
}

}  // namespace

SourcePicker::SourcePicker(const std::vector<FolderScan>& olds, const FolderScan& newer) {
  for (size_t r = 0; r < olds.size(); ++r) {
    for (const ScannedNode& n : olds[r].nodes) {
      if (n.kind != vxpatch::NodeKind::File) continue;
      auto [it, fresh] = byPathAndHash_.emplace(std::make_pair(n.path, n.hash), files_.size());
      if (fresh) files_.push_back({&n, 0});
      files_[it->second].releases |= uint64_t(1) << r;
    }
  }
  std::vector<const ContentSketch*> sketches;
  for (size_t id = 0; id < files_.size(); ++id) {
    sketches.push_back(&files_[id].node->sketch);
    byName_[foldedName(files_[id].node->path)].push_back(id);
  }
  bySketchValue_ = SketchIndex(sketches);
  sketches.clear();
  for (const ScannedNode& n : newer.nodes)
    if (n.kind == vxpatch::NodeKind::File) {
      newFiles_.push_back(&n);
      sketches.push_back(&n.sketch);
    }
  newBySketchValue_ = SketchIndex(sketches);
}

uint64_t SourcePicker::memoryFor(const std::vector<FolderScan>& olds, const FolderScan& newer) {
  // Per old file: its place in files_, in the map by path and hash (a tree node, the key's copy
  // of the path) and in the lists by name (a hash node, the name, one list entry).
  constexpr uint64_t kPerOldFile = sizeof(OldFile) + 160 + 128;
  uint64_t bytes = 0, values = 0;
  for (const FolderScan& scan : olds)
    for (const ScannedNode& n : scan.nodes)
      if (n.kind == vxpatch::NodeKind::File) {
        bytes += kPerOldFile + n.path.size();
        values += n.sketch.size();
      }
  for (const ScannedNode& n : newer.nodes)
    if (n.kind == vxpatch::NodeKind::File) {
      bytes += sizeof(const ScannedNode*) + sizeof(const ContentSketch*);
      values += n.sketch.size();
    }
  return bytes + SketchIndex::memoryFor(values);
}

uint32_t SourcePicker::newIndexOf(const std::string& path) const {
  auto it = std::lower_bound(newFiles_.begin(), newFiles_.end(), path,
                             [](const ScannedNode* n, const std::string& p) { return n->path < p; });
  return uint32_t(it - newFiles_.begin());
}

std::vector<vxpatch::DeltaSource> SourcePicker::pick(const ScannedNode& newFile, const vxpatch::Hash256* samePath,
                                                     uint64_t releaseMask) const {
  std::vector<vxpatch::DeltaSource> sources;
  size_t primary = files_.size();
  double primarySimilarity = 0;
  if (samePath) {
    primary = byPathAndHash_.at({newFile.path, *samePath});
    const ScannedNode& old = *files_[primary].node;
    sources.push_back({old.path, old.size, old.hash});
    primarySimilarity = sketchSimilarity(newFile.sketch, old.sketch);
    if (primarySimilarity >= kGoodEnough) {
      addNewSource(newFile, sources);
      return sources;
    }
  }
  if (newFile.size == 0) return sources;

  auto usable = [&](size_t id) {
    const OldFile& f = files_[id];
    // An old file far larger than the new one costs more encoding time than it can save.
    return id != primary && (f.releases & releaseMask) == releaseMask &&
           f.node->size <= 8 * newFile.size + (uint64_t(1) << 20);
  };
  std::vector<size_t> candidates;
  for (uint64_t v : newFile.sketch) {
    SketchIndex::Holders holders = bySketchValue_.holders(v);
    if (holders.size() > kCommonValue) continue;
    for (const SketchHolder& h : holders)
      if (usable(h.file)) candidates.push_back(h.file);
  }
  auto named = byName_.find(foldedName(newFile.path));
  if (named != byName_.end())
    for (size_t id : named->second)
      if (usable(id)) candidates.push_back(id);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  std::string name = foldedName(newFile.path);
  // A name alone says little when the contents share nothing; it decides only where the file is
  // too small for its sketch to say much.
  bool tiny = newFile.sketch.size() < kTinySketch;
  // (-score, path, similarity, id): best first, ties by path.
  std::vector<std::tuple<double, std::string, double, size_t>> scored;
  for (size_t id : candidates) {
    const ScannedNode& old = *files_[id].node;
    double similarity = sketchSimilarity(newFile.sketch, old.sketch);
    bool sameName = foldedName(old.path) == name && (similarity > 0 || tiny);
    double score = similarity + (sameName ? kSameNameBonus : 0);
    if (score >= kWorthReading) scored.emplace_back(-score, old.path, similarity, id);
  }
  std::sort(scored.begin(), scored.end());
  size_t limit = samePath ? 2 : kMaxSources;
  // Merged files need several sources; once the chosen ones cover the file, more only cost time.
  double covered = primarySimilarity;
  for (const auto& [negScore, path, similarity, id] : scored) {
    if (sources.size() >= limit || covered >= kCovered) break;
    const ScannedNode& old = *files_[id].node;
    sources.push_back({old.path, old.size, old.hash});
    covered += similarity;
  }
  addNewSource(newFile, sources);
  return sources;
}

void SourcePicker::addNew(const ScannedNode& newFile) { madeNew_ = std::max(madeNew_, newIndexOf(newFile.path) + 1); }

// The files of a group are picked one by one, and a small file's sketch cannot tell that a large
// file holds its content: what many modules of a library share with the bundle built from them is
// seen only in the dense part of the sketches, and only over the group as a whole. Those are
// looked for first, then the files that hold what the rest of the sketches sample, which are small
// files like the group's.
std::vector<vxpatch::DeltaSource> SourcePicker::moreForGroup(const std::vector<const ScannedNode*>& members,
                                                             const std::vector<vxpatch::DeltaSource>& sources,
                                                             uint64_t releaseMask, const std::string& firstPath,
                                                             size_t room, uint64_t byteRoom) const {
  std::vector<vxpatch::DeltaSource> chosen;
  std::vector<const ContentSketch*> held;
  for (const vxpatch::DeltaSource& s : sources)
    held.push_back(s.from == vxpatch::SourceFrom::New ? &newFiles_[newIndexOf(s.path)]->sketch
                                                      : &files_[byPathAndHash_.at({s.path, s.hash})].node->sketch);
  auto taken = [&](const ScannedNode& n, vxpatch::SourceFrom from) {
    auto same = [&](const vxpatch::DeltaSource& s) { return s.path == n.path && s.from == from; };
    return std::any_of(sources.begin(), sources.end(), same) || std::any_of(chosen.begin(), chosen.end(), same);
  };
  for (bool dense : {true, false}) {
    std::vector<uint64_t> lacking;
    for (const ScannedNode* n : members)
      for (uint64_t v : n->sketch)
        if ((v < kDenseBelow) == dense && std::none_of(held.begin(), held.end(), [&](const ContentSketch* h) {
              return std::binary_search(h->begin(), h->end(), v);
            }))
          lacking.push_back(v);
    std::sort(lacking.begin(), lacking.end());
    lacking.erase(std::unique(lacking.begin(), lacking.end()), lacking.end());
    while (chosen.size() < room && !lacking.empty()) {
      std::map<std::pair<const ScannedNode*, bool>, size_t> count;  // (file, is new) -> lacking windows it holds
      for (uint64_t v : lacking) {
        SketchIndex::Holders old = bySketchValue_.holders(v);
        if (old.size() <= kCommonValue)
          for (const SketchHolder& h : old)
            if ((files_[h.file].releases & releaseMask) == releaseMask) ++count[{files_[h.file].node, false}];
        SketchIndex::Holders made = newBySketchValue_.holders(v, madeNew_);
        if (made.size() <= kCommonValue)
          for (const SketchHolder& h : made)
            if (newFiles_[h.file]->path < firstPath) ++count[{newFiles_[h.file], true}];
      }
      // Most windows first, then the smaller file, old before new, then by path.
      auto better = [](const Candidate& a, const Candidate& b) {
        if (a.windows != b.windows) return a.windows > b.windows;
        if (a.node->size != b.node->size) return a.node->size < b.node->size;
        if (a.isNew != b.isNew) return !a.isNew;
        return a.node->path < b.node->path;
      };
      std::optional<Candidate> best;
      for (const auto& [file, windows] : count) {
        Candidate c{file.first, file.second, windows};
        if (windows < kWorthGroupSource || (dense && windows * kDenseShare < lacking.size()) ||
            c.node->size > byteRoom || taken(*c.node, c.from()))
          continue;
        if (!best || better(c, *best)) best = c;
      }
      if (!best) break;
      const ScannedNode& node = *best->node;
      chosen.push_back({node.path, node.size, node.hash, best->from()});
      byteRoom -= node.size;
      held.push_back(&node.sketch);
      lacking.erase(
          std::remove_if(lacking.begin(), lacking.end(),
                         [&](uint64_t v) { return std::binary_search(node.sketch.begin(), node.sketch.end(), v); }),
          lacking.end());
    }
  }
  return chosen;
}

// Several new files often carry one change (builds of one source in several module formats): the
// first of them made gives the others what their old files lack.
void SourcePicker::addNewSource(const ScannedNode& newFile, std::vector<vxpatch::DeltaSource>& sources) const {
  std::vector<const ContentSketch*> chosen;
  for (const vxpatch::DeltaSource& s : sources)
    chosen.push_back(&files_[byPathAndHash_.at({s.path, s.hash})].node->sketch);
  std::unordered_map<size_t, size_t> novel;  // new file -> sampled windows it adds
  for (uint64_t v : newFile.sketch) {
    if (!std::all_of(chosen.begin(), chosen.end(), [&](const ContentSketch* c) { return lacks(*c, v); })) continue;
    SketchIndex::Holders made = newBySketchValue_.holders(v, madeNew_);
    if (made.size() > kCommonValue) continue;
    for (const SketchHolder& h : made)
      if (newFiles_[h.file]->size <= 8 * newFile.size + (uint64_t(1) << 20)) ++novel[h.file];
  }
  // Most windows added first, then most alike, then by path.
  const ScannedNode* best = nullptr;
  std::pair<size_t, double> bestKey;
  for (const auto& [id, count] : novel) {
    if (count < kWorthNewSource) continue;
    const ScannedNode& n = *newFiles_[id];
    std::pair<size_t, double> key{count, sketchSimilarity(newFile.sketch, n.sketch)};
    if (!best || key > bestKey || (key == bestKey && n.path < best->path)) {
      best = &n;
      bestKey = key;
    }
  }
  if (best) sources.push_back({best->path, best->size, best->hash, vxpatch::SourceFrom::New});
}

}  // namespace vxbuild
