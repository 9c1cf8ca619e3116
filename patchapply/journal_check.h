// Whether a journal found in the work folder may be acted on. It lies where others can write, so
// it is trusted only when it was written by the patch at hand, every step names a path of that
// patch by the patch's own rules, and the work folder holds nothing but the journal and the files
// its steps account for.
#pragma once
#include <string>

#include "patchapply/file_system.h"
#include "patchapply/journal.h"
#include "patchformat/manifest.h"

namespace vxapply {

// Empty when the journal may be resumed, otherwise why not, for a person.
std::string journalDistrust(FileSystem& fs, const JournalContents& journal, const vxpatch::Manifest& manifest);

}  // namespace vxapply
