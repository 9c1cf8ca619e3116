/*
 * Writes small trees of files and folders for a test and reads them back, either whole as a map
 * from path to content or block by block to compare two files.
 */
#include "temp_tree.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace vxtest {

void TempTree::file(const std::string& rel, const std::string& content) const {
  fs::path p = *this / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void TempTree::folder(const std::string& rel) const { fs::create_directories(*this / rel); }

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    // Forward slashes on Windows too, so that one spelling of a path serves as the key everywhere.
    std::string rel = e.path().lexically_relative(root).generic_u8string();
    tree[rel] = e.is_directory() ? "<dir>" : readFile(e.path());
  }
  return tree;
}

bool sameFiles(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), std::streamsize(p.size()));
    y.read(q.data(), std::streamsize(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0) return false;
  }
  // Both reads must have stopped at the end of their file. A file that could not be opened has
  // failed without reaching its end, so it compares unequal, even to itself.
  return x.eof() && y.eof();
}

}  // namespace vxtest
