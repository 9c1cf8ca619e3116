// Everything under a release folder, as the scan reads it. Natively through std::filesystem; on
// Windows through the wide Find API on the \\?\ form of the folder, since the C runtime's folder
// reading stops at 260 characters.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vxbuild {

enum class ListedKind { File, Folder, Link, Other };

struct ListedNode {
  std::string path;  // relative, UTF-8, '/'
  ListedKind kind = ListedKind::File;
  uint64_t size = 0;  // files only
};

// Every node under root, links not followed. Throws BuildError when root is no folder or a
// folder cannot be read.
std::vector<ListedNode> listTree(const std::filesystem::path& root);

// The form of a folder under which files of any path length open: on Windows absolute with the
// \\?\ prefix, natively the folder as given.
std::filesystem::path openableFolder(const std::filesystem::path& folder);

}  // namespace vxbuild
