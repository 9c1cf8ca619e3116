#include "patchkit/build_error.h"
#include "patchkit/folder_listing.h"

namespace fs = std::filesystem;

namespace vxbuild {

std::vector<ListedNode> listTree(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) throw BuildError("'" + root.u8string() + "' is not a folder");
  std::vector<ListedNode> nodes;
  try {
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      ListedNode node;
      node.path = it->path().lexically_relative(root).generic_u8string();
      fs::file_status st = it->symlink_status();
      if (fs::is_symlink(st)) {
        node.kind = ListedKind::Link;
      } else if (fs::is_directory(st)) {
        node.kind = ListedKind::Folder;
      } else if (fs::is_regular_file(st)) {
        node.size = it->file_size();
      } else {
        node.kind = ListedKind::Other;
      }
      nodes.push_back(std::move(node));
    }
  } catch (const fs::filesystem_error& e) {
    throw BuildError(std::string("reading folder '") + root.u8string() + "': " + e.what());
  }
  return nodes;
}

fs::path openableFolder(const fs::path& folder) { return folder; }

}  // namespace vxbuild
