// Decodes one blob of a patch and stages the new files of its members that the run makes. A blob
// holds one or more new files one after another; the members the run does not make (left as they
// are with a warning, or already new) are decoded all the same and dropped, so the others still
// apply. What the blob decodes to must match its full output hash before the run may commit.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "patchapply/apply_observer.h"
#include "patchapply/folder_transaction.h"
#include "patchapply/update_plan.h"
#include "patchformat/patch_reader.h"

namespace vxapply {

// `made` are the staged files whose state names `blob`, in step order; `stagedStepOf` maps the
// path of every file this run stages to its step, for the blob's new sources. Throws WrongContent,
// DecodeError, FsError, PatchError or StopRequested.
void stageBlob(FolderTransaction& transaction, uint32_t blob, const std::vector<size_t>& members,
               const std::vector<StagedFile>& made, const vxpatch::PatchReader& reader,
               const std::map<std::string, size_t>& stagedStepOf, FileSystem& fs, ApplyObserver& observer);

}  // namespace vxapply
