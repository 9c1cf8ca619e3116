// The file-system contract the transaction relies on, for the engine's Win32 file system.
#include "patchapply/tests/file_system_contract.h"
#include "tests/support/temp_folder.h"
#include "winio/win32_file_system.h"

namespace vxapply::testing {
namespace {

// The folder comes first, so it is made before the file system opens it and removed after.
struct OwnFolder {
  vxtest::TempFolder folder;
};

class OwnedWin32FileSystem : private OwnFolder, public vxwinio::Win32FileSystem {
 public:
  OwnedWin32FileSystem() : vxwinio::Win32FileSystem(folder.path()) {}
};

std::unique_ptr<FileSystem> freshWin32() { return std::make_unique<OwnedWin32FileSystem>(); }

INSTANTIATE_TEST_SUITE_P(Win32, FileSystemContract, ::testing::Values(&freshWin32));

}  // namespace
}  // namespace vxapply::testing
