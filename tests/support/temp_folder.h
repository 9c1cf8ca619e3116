// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once
#include <filesystem>
#include <string>

namespace vxtest {

class TempFolder {
 public:
  // The folder's name starts with prefix, so a left-over folder tells whose it was.
  explicit TempFolder(const std::string& prefix = "vxtest");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Removes a file or a folder tree, read-only files included (on Windows, long paths too); what is not
// there is no error.
void removeTree(const std::filesystem::path& path);

}  // namespace vxtest
