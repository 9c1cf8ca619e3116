#include "temp_tree.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vxtest {

TempTree::TempTree() {
  static std::atomic<int> counter{0};
  static const unsigned run = std::random_device{}();  // tests running side by side stay apart
  root_ = fs::temp_directory_path() /
          ("vxpatchkit-" + std::to_string(run) + "-" + std::to_string(counter++));
  fs::remove_all(root_);
  fs::create_directories(root_);
}

TempTree::~TempTree() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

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
    std::string rel = e.path().lexically_relative(root).generic_u8string();
    tree[rel] = e.is_directory() ? "<dir>" : readFile(e.path());
  }
  return tree;
}

std::string noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

}  // namespace vxtest
