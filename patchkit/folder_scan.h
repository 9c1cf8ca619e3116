// One release folder read into what the builder needs: every file and folder under it with a
// patch path, the files with size, SHA-256 and content sketch. Hashing runs on all threads.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "patchformat/manifest.h"
#include "patchkit/build_progress.h"
#include "patchkit/content_sketch.h"

namespace vxbuild {

struct ScannedNode {
  std::string path;  // patch path: relative, UTF-8, '/'
  vxpatch::NodeKind kind = vxpatch::NodeKind::File;
  uint64_t size = 0;      // files only
  vxpatch::Hash256 hash;  // files only
  ContentSketch sketch;   // files only
};

struct FolderScan {
  std::filesystem::path root;
  std::vector<ScannedNode> nodes;  // sorted by path
};

// Throws BuildError for a missing folder, a link or special file, a path the format refuses,
// two paths that differ only in case, or a read error.
FolderScan scanFolder(const std::filesystem::path& root, unsigned threads, const Progress& progress);

// The file system path of a patch path under root.
std::filesystem::path nativePath(const std::filesystem::path& root, const std::string& patchPath);

}  // namespace vxbuild
