// The parts of a manifest that several commands print, as text and as JSON, in one spelling.
#pragma once
#include <cstddef>

#include "patchformat/manifest.h"
#include "patchkit/cli/json_writer.h"

namespace vxcli {

const char* kindName(vxpatch::NodeKind kind);  // "file", "folder", "absent"

// The JSON name of a change: "keep", "patch", "add", "remove", "makeFolder", "removeFolder",
// "fileToFolder", "folderToFile".
const char* changeKey(vxpatch::Change change);

// Inside an object the caller opened: "index" (1-based), "label" and "changes", the count of each
// kind of change from old release r to the new one.
void writeReleaseFields(JsonWriter& json, const vxpatch::Manifest& m, size_t r);

}  // namespace vxcli
