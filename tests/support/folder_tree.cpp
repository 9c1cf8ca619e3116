#include "tests/support/folder_tree.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vxtest {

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
  fs::create_directories(root);
  for (const auto& [path, node] : withParents(tree)) {
    fs::path where = root / fs::u8path(path);
    if (node.folder) {
      fs::create_directories(where);
      continue;
    }
    writeFile(where, node.content);
    if (node.readOnly)
      fs::permissions(where, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
  }
}

Tree readTree(const fs::path& root) {
  Tree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    std::string path = entry.path().lexically_relative(root).generic_u8string();
    // Never through a link, never opening a FIFO: hostile folders are read as they are.
    if (entry.is_symlink()) {
      tree[path] = file("link to " + fs::read_symlink(entry.path()).generic_u8string());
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
    bool readOnly = (entry.status().permissions() & fs::perms::owner_write) == fs::perms::none;
    tree[path] = file(readFile(entry.path()), readOnly);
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

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.u8string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.u8string());
}

bool sameFiles(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), std::streamsize(p.size()));
    y.read(q.data(), std::streamsize(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0) return false;
  }
  return x.eof() && y.eof();
}

}  // namespace vxtest
