#include "tests/support/folder_tree.h"

#include <fstream>
#include <iterator>

namespace vxapply::testing {

namespace fs = std::filesystem;

Tree withParents(Tree tree) {
  Tree parents;
  for (const auto& [path, node] : tree)
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      parents[path.substr(0, slash)] = folderNode();
  tree.insert(parents.begin(), parents.end());
  return tree;
}

void writeTree(const fs::path& root, const Tree& tree) {
  for (const auto& [path, node] : withParents(tree)) {
    fs::path where = root / path;
    if (node.folder) {
      fs::create_directories(where);
      continue;
    }
    fs::create_directories(where.parent_path());
    std::ofstream(where, std::ios::binary) << node.content;
    if (node.readOnly)
      fs::permissions(where, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
  }
}

Tree readTree(const fs::path& root) {
  Tree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    std::string path = entry.path().lexically_relative(root).generic_string();
    // Never through a link, never opening a FIFO: hostile folders are read as they are.
    if (entry.is_symlink()) {
      tree[path] = file("link to " + fs::read_symlink(entry.path()).generic_string());
      continue;
    }
    if (!entry.is_directory() && !entry.is_regular_file()) {
      tree[path] = file("special file");
      continue;
    }
    if (entry.is_directory()) {
      tree[path] = folderNode();
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool readOnly = (entry.status().permissions() & fs::perms::owner_write) == fs::perms::none;
    tree[path] = file(content, readOnly);
  }
  return tree;
}

void PrintTo(const Node& node, std::ostream* out) {
  if (node.folder) {
    *out << "<folder>";
    return;
  }
  *out << '"' << (node.content.size() > 40 ? node.content.substr(0, 40) + "..." : node.content) << '"' << " ("
       << node.content.size() << " bytes" << (node.readOnly ? ", read-only)" : ")");
}

}  // namespace vxapply::testing
