#include <system_error>

#include "tests/support/temp_folder.h"

namespace vxtest {

// A read-only file goes with its folder here: removal needs only the folder's write permission.
void removeTree(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace vxtest
