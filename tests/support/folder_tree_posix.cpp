/*
 * Writes trees to disk and reads them back through std::filesystem and file streams. writeTree
 * hands files to writeFile and readTree hands regular files to readFile, so an exception from
 * either ends the whole call.
 */
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/folder_tree.h"

namespace vxtest {

namespace fs = std::filesystem;

void writeTree(const fs::path& root, const Tree& tree) {
  fs::create_directories(root);
  for (const auto& [path, node] : withParents(tree)) {
    fs::path where = root / fs::u8path(path);
    if (node.folder) {
      fs::create_directories(where);
      continue;
    }
    writeFile(where, node.content);
    // Write permission goes only after the content is written, since opening the file for writing
    // may need it.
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
    // These calls follow links, so they tell the entry's own kind only because links were dealt
    // with above.
    if (!entry.is_directory() && !entry.is_regular_file()) {
      tree[path] = file("special file");
      continue;
    }
    if (entry.is_directory()) {
      tree[path] = folderNode();
      continue;
    }
    // Only the owner's bit counts here, though writeTree clears all three.
    bool readOnly = (entry.status().permissions() & fs::perms::owner_write) == fs::perms::none;
    tree[path] = file(readFile(entry.path()), readOnly);
  }
  return tree;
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
  // close flushes the stream, so a failure of the last write shows here too.
  if (!out) throw std::runtime_error("cannot write " + path.u8string());
}

}  // namespace vxtest
