// Small real folders for tests: made under the system's temporary folder, removed afterwards.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace vxtest {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& rel) const { return root_ / std::filesystem::u8path(rel); }
  // Writes a file (making its folders) or makes a folder, below root.
  void file(const std::string& rel, const std::string& content) const;
  void folder(const std::string& rel) const;

 private:
  std::filesystem::path root_;
};

// Everything under a folder: path -> content, folders as "<dir>" (for comparing trees).
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

std::string readFile(const std::filesystem::path& file);

// Whether two files hold the same bytes, read in blocks (they may be many GiB).
bool sameFiles(const std::filesystem::path& a, const std::filesystem::path& b);

// Deterministic pseudo-random bytes, so fixtures are made, not stored.
std::string noise(size_t n, uint32_t seed);

}  // namespace vxtest
