/*
 * Turns manifest enums into the fixed words the commands print, and writes the JSON members that
 * describe one old release. Scripts may depend on these words, so changing one changes the output
 * format.
 */
#include "patchkit/cli/manifest_json.h"

#include "patchkit/change_summary.h"

namespace vxcli {

const char* kindName(vxpatch::NodeKind kind) {
  switch (kind) {
    case vxpatch::NodeKind::File:
      return "file";
    case vxpatch::NodeKind::Directory:
      return "folder";
    case vxpatch::NodeKind::Absent:
      break;
  }
  // Reached for Absent, and for a value outside the enum.
  return "absent";
}

const char* changeKey(vxpatch::Change change) {
  switch (change) {
    case vxpatch::Change::Keep:
      return "keep";
    case vxpatch::Change::Patch:
      return "patch";
    case vxpatch::Change::Add:
      return "add";
    case vxpatch::Change::Remove:
      return "remove";
    case vxpatch::Change::MakeDir:
      return "makeFolder";
    case vxpatch::Change::RemoveDir:
      return "removeFolder";
    case vxpatch::Change::FileToDir:
      return "fileToFolder";
    case vxpatch::Change::DirToFile:
      return "folderToFile";
  }
  return "?";
}

// r must be a valid index into m.oldReleases.
void writeReleaseFields(JsonWriter& json, const vxpatch::Manifest& m, size_t r) {
  json.key("index").number(r + 1).key("label").string(m.oldReleases[r]).key("changes").beginObject();
  vxbuild::ChangeCounts counts = vxbuild::countChanges(m, r);
  // The position in counts is the numeric value of the Change, hence the cast. Kinds with a count
  // of 0 are written too, so the set of keys is the same for every release.
  for (size_t c = 0; c < counts.size(); ++c) json.key(changeKey(vxpatch::Change(c))).number(counts[c]);
  json.endObject();
}

}  // namespace vxcli
