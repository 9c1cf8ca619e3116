// Small real folders for tests: made under the system's temporary folder, removed afterwards.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/temp_folder.h"

namespace vxtest {

class TempTree {
 public:
  TempTree() : folder_("vxpatchkit") {}
  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& rel) const { return folder_ / std::filesystem::u8path(rel); }
  // Writes a file (making its folders) or makes a folder, below root.
  void file(const std::string& rel, const std::string& content) const;
  void folder(const std::string& rel) const;

 private:
  TempFolder folder_;
};

// Everything under a folder: path -> content, folders as "<dir>" (for comparing trees).
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

std::string readFile(const std::filesystem::path& file);

// Whether two files hold the same bytes, read in blocks (they may be many GiB).
bool sameFiles(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vxtest
