/*
 * Tallies, for one old release, which kind of change each manifest entry means, then words that
 * tally as one line of text. The counts are indexed by the enum's value, so each kind of change
 * must stay below the array's eight slots.
 */
#include "patchkit/change_summary.h"

namespace vxbuild {

ChangeCounts countChanges(const vxpatch::Manifest& manifest, size_t release) {
  ChangeCounts counts{};
  for (const vxpatch::Entry& e : manifest.entries) {
    const vxpatch::OldState& old = vxpatch::releaseState(e, release);
    // An entry may be there only for another old release's sake: with the path absent both before
    // and after, this release sees no change to count.
    if (e.newKind == vxpatch::NodeKind::Absent && old.kind == vxpatch::NodeKind::Absent) continue;
    ++counts[size_t(vxpatch::changeFrom(e, old))];
  }
  return counts;
}

std::string describeChanges(const ChangeCounts& counts) {
  const vxpatch::Change order[] = {vxpatch::Change::Patch,     vxpatch::Change::Add,       vxpatch::Change::Remove,
                                   vxpatch::Change::MakeDir,   vxpatch::Change::RemoveDir, vxpatch::Change::FileToDir,
                                   vxpatch::Change::DirToFile, vxpatch::Change::Keep};
  std::string text;
  for (vxpatch::Change c : order) {
    if (counts[size_t(c)] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(counts[size_t(c)]) + " " + vxpatch::changeName(c);
  }
  return text.empty() ? "nothing" : text;
}

}  // namespace vxbuild
