#include "patchapply/kept_files.h"

namespace vxapply {

const char* const kKeptFilesChanged =
    "a file this update keeps as it is has been changed, though not so that it can say which; "
    "restore the game's files and update again";

bool keptFilesProven(const vxpatch::Manifest& manifest, FolderSurvey& survey) {
  // A kept file's size, often not listed, is the one found: the listing proves it with the content.
  return vxpatch::keptListingOf(manifest, [&](const vxpatch::Entry& e) {
           return vxpatch::ListedFile{survey.node(e.path).size, survey.hashOf(e.path)};
         }) == manifest.keptListing;
}

}  // namespace vxapply
