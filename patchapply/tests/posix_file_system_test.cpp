// The file-system contract for the native implementation.
#include "file_system_contract.h"
#include "folder_tree.h"
#include "patchapply/posix_file_system.h"

namespace vxapply::testing {
namespace {

class OwnedPosixFileSystem : public PosixFileSystem {
 public:
  explicit OwnedPosixFileSystem(std::unique_ptr<TempFolder> folder)
      : PosixFileSystem(folder->path().string()), folder_(std::move(folder)) {}

 private:
  std::unique_ptr<TempFolder> folder_;
};

std::unique_ptr<FileSystem> freshPosix() {
  return std::make_unique<OwnedPosixFileSystem>(std::make_unique<TempFolder>());
}

INSTANTIATE_TEST_SUITE_P(Posix, FileSystemContract, ::testing::Values(&freshPosix));

}  // namespace
}  // namespace vxapply::testing
