/*
 * Builds a path beside the running test executable by replacing the last component of its own
 * module path.
 */
#include "tests/support/test_program.h"

#include <windows.h>

#include <string>

namespace vxtest {

std::filesystem::path besideTestProgram(const std::filesystem::path& name) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
  return std::filesystem::path(self).parent_path() / name;
}

}  // namespace vxtest
