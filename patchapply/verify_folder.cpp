#include "patchapply/verify_folder.h"

#include "patchapply/kept_files.h"

namespace vxapply {

FolderVerdict verifyFolder(const vxpatch::Manifest& manifest, FileSystem& folder) {
  FolderSurvey survey(folder);
  FolderVerdict verdict;
  if (manifest.entries.empty()) {
    verdict.nothingToCompare = true;
    return verdict;
  }
  survey.hashAhead(manifest);
  std::vector<bool> matchesRelease(manifest.oldReleases.size(), true);
  bool allKeptFound = true;
  for (const vxpatch::Entry& entry : manifest.entries) {
    PathState state = survey.identify(entry);
    allKeptFound &= state.found == Found::New || !vxpatch::isKeptFile(entry);
    for (size_t r = 0; r < matchesRelease.size(); ++r) {
      // A state equal to the new one can be what an old release had, too.
      const vxpatch::OldState& had = vxpatch::releaseState(entry, r);
      bool same = state.found == Found::Old   ? entry.releaseStates[r] == state.oldState
                  : state.found == Found::New ? vxpatch::changeFrom(entry, had) == vxpatch::Change::Keep
                                              : false;
      if (!same) matchesRelease[r] = false;
    }
    if (state.found == Found::New) continue;
    PathDifference difference{entry.path, state.found, {}};
    if (state.found == Found::Old)
      for (size_t r = 0; r < entry.releaseStates.size(); ++r)
        if (entry.releaseStates[r] == state.oldState) difference.releases.push_back(r);
    verdict.notNew.push_back(std::move(difference));
  }
  // Kept files are the same in every release: when they are not as listed, no release matches.
  verdict.keptFilesChanged = allKeptFound && !keptFilesProven(manifest, survey);
  verdict.isNew = verdict.notNew.empty() && !verdict.keptFilesChanged;
  for (size_t r = 0; r < matchesRelease.size(); ++r)
    if (matchesRelease[r] && !verdict.keptFilesChanged) verdict.oldReleases.push_back(r);
  return verdict;
}

}  // namespace vxapply
