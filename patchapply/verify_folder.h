// Says whether a folder is one of a patch's old releases, its new release, or neither, and which
// paths differ from the new release. Reads only.
#pragma once
#include <string>
#include <vector>

#include "patchapply/folder_survey.h"

namespace vxapply {

struct PathDifference {
  std::string path;
  Found found = Found::Unknown;  // never New
  std::vector<size_t> releases;  // Found::Old: the old releases that had this state
};

struct FolderVerdict {
  bool nothingToCompare = false;  // the patch lists no path: no folder is told apart by it
  bool isNew = false;
  std::vector<size_t> oldReleases;     // every old release the folder matches exactly
  std::vector<PathDifference> notNew;  // in manifest order
  // Every kept file passed its short hash but together they are not the ones the patch lists: the
  // folder is no release the patch knows, though no one path can be named.
  bool keptFilesChanged = false;
};

// Throws FsError when the folder cannot be read.
FolderVerdict verifyFolder(const vxpatch::Manifest& manifest, FileSystem& folder);

}  // namespace vxapply
