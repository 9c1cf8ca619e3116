// Kept files are told apart one by one by a few bytes of their hash; together they are proven by
// the manifest's listing hash, which needs every one of them as released (docs/patch-format.md).
#pragma once
#include "patchapply/folder_survey.h"

namespace vxapply {

// Whether the folder's kept files, each already found as the new release has it, are exactly the
// ones the patch lists: their full hashes give the manifest's listing hash.
bool keptFilesProven(const vxpatch::Manifest& manifest, FolderSurvey& survey);

// What a run or a check says when they are not, although each passed its short hash.
extern const char* const kKeptFilesChanged;

}  // namespace vxapply
