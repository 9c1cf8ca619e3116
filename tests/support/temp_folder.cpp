#include "tests/support/temp_folder.h"

#include <atomic>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vxtest {

TempFolder::TempFolder(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  static const unsigned run = std::random_device{}();  // test programs running side by side stay apart
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / (prefix + "-" + std::to_string(run) + "-" + std::to_string(++counter));
    // Made, not found: another program's folder of the same name is left alone.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() { removeTree(path_); }

}  // namespace vxtest
