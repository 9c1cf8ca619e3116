// Turns a patch's manifest and what the folder holds into the steps of one transaction, plus the
// warnings for whatever cannot be updated. Warnings only ever mean "left as it is", so the steps
// do not depend on how they are answered: an observer can only accept them all or stop the run.
#pragma once
#include <vector>

#include "patchapply/apply_observer.h"
#include "patchapply/folder_survey.h"
#include "patchapply/journal.h"

namespace vxapply {

// A PutFile step's new content: the delta of this entry's old state.
struct StagedFile {
  size_t step = 0;
  size_t entry = 0;
  size_t oldState = 0;
};

struct UpdatePlan {
  std::vector<Step> steps;
  std::vector<NodeInfo> originals;  // per step: what the survey found at its path
  std::vector<StagedFile> staged;   // in step order
  std::vector<Warning> warnings;
  uint64_t stagedBytes = 0;  // saturates at the largest value rather than wrap
  // The most scratch any one staged file's decoding declares: files are decoded one at a time,
  // and each one's scratch is gone before the next begins.
  uint64_t scratchBytes = 0;
};

// a + b, or the largest value when the sum would not fit: sizes come from the patch.
uint64_t saturatingAdd(uint64_t a, uint64_t b);

UpdatePlan planUpdate(const vxpatch::Manifest& manifest, FileSystem& fs, FolderSurvey& survey);

}  // namespace vxapply
