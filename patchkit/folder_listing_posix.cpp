/*
 * Lists a folder tree in one pass of a recursive iterator, each step giving one node with its path
 * relative to the root. A folder comes before its content. The first failure throws BuildError, so
 * a partial list is not returned.
 */
#include "patchkit/build_error.h"
#include "patchkit/folder_listing.h"
#include "patchkit/printable_name.h"

namespace fs = std::filesystem;

namespace vxbuild {

std::vector<ListedNode> listTree(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) throw BuildError(quotedName(root.u8string()) + " is not a folder");
  const auto unreadable = [&](const std::string& folder, const std::error_code& e) {
    return BuildError("cannot read the folder " +
                      (folder.empty() ? quotedName(root.u8string()) : quotedName(folder, root.u8string())) + ": " +
                      e.message());
  };
  std::vector<ListedNode> nodes;
  // The default options do not follow links to folders, and they report a folder without read
  // permission as an error.
  fs::recursive_directory_iterator it(root, ec);
  if (ec) throw unreadable("", ec);
  while (it != fs::recursive_directory_iterator()) {
    ListedNode node;
    node.path = it->path().lexically_relative(root).generic_u8string();
    // Looks at the link itself; status() would report the target's kind instead.
    fs::file_status st = it->symlink_status(ec);
    if (ec) throw BuildError("cannot read " + quotedName(node.path, root.u8string()) + ": " + ec.message());
    if (fs::is_symlink(st)) {
      node.kind = ListedKind::Link;
    } else if (fs::is_directory(st)) {
      node.kind = ListedKind::Folder;
    } else if (fs::is_regular_file(st)) {
      node.size = it->file_size(ec);
      if (ec) throw BuildError("cannot read " + quotedName(node.path, root.u8string()) + ": " + ec.message());
    } else {
      node.kind = ListedKind::Other;
    }
    const bool descends = node.kind == ListedKind::Folder;
    const std::string at = node.path;
    nodes.push_back(std::move(node));
    // The step after a folder opens it; any other step reads on in the folder holding `at`.
    it.increment(ec);
    // A failure after the file "a/b.txt" names "a", one after the folder "a/c" names "a/c", and
    // one after a top-level file gives "", which stands for the root.
    if (ec) throw unreadable(descends ? at : fs::u8path(at).parent_path().generic_u8string(), ec);
  }
  return nodes;
}

fs::path openableFolder(const fs::path& folder) { return folder; }

}  // namespace vxbuild
