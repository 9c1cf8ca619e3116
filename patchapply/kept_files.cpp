#include "patchapply/kept_files.h"

namespace vxapply {

const char* const kKeptFilesChanged =
    "a file this update keeps as it is has been changed, though not so that it can say which; "
    "restore the game's files and update again";

bool keptFilesProven(const vxpatch::Manifest& manifest, FolderSurvey& survey) {
  vxpatch::KeptListing listing;
  for (const vxpatch::Entry& e : manifest.entries)
    if (vxpatch::isKeptFile(e)) listing.add(e.path, e.newSize, survey.hashOf(e.path));
  return listing.finish() == manifest.keptListing;
}

}  // namespace vxapply
