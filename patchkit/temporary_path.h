// A file or folder the builder makes on its way, removed when the work is done with it unless it
// is taken into its place first (a path renamed away is simply no longer there).
#pragma once
#include <filesystem>
#include <system_error>

namespace vxbuild {

class TemporaryPath {
 public:
  explicit TemporaryPath(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryPath() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryPath(const TemporaryPath&) = delete;
  TemporaryPath& operator=(const TemporaryPath&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vxbuild
