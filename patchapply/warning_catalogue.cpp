// The warning codes, as listed in docs/engine-results.md.
#include "patchapply/apply_observer.h"

namespace vxapply {

const WarningKind kFileMissing{"wpt0015", "File missing"};
const WarningKind kFolderKept{"wpt0022", "Folder kept"};
const WarningKind kUnknownState{"wpt0036", "File in an unknown state"};
const WarningKind kSourceUnusable{"wpt0037", "File cannot be rebuilt"};

}  // namespace vxapply
