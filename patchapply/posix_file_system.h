// The file system of a native build: POSIX calls under the root folder. Read-only files behave as
// on Windows (they cannot be removed until the attribute is cleared), so the transaction logic
// meets the same rules natively as in the engine. Every path is opened component by component
// relative to directory descriptors, with O_NOFOLLOW, from a root opened once.
#pragma once
#include <string>

#include "patchapply/file_system.h"

namespace vxapply {

class PosixFileSystem : public FileSystem {
 public:
  // Throws FsError when the root cannot be opened as a folder.
  explicit PosixFileSystem(std::string root);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  NodeInfo stat(const std::string& path) override;
  std::vector<std::string> list(const std::string& folder) override;
  std::unique_ptr<ReadableFile> openRead(const std::string& path) override;
  std::unique_ptr<WritableFile> createNew(const std::string& path) override;
  void move(const std::string& from, const std::string& to) override;
  void removeFile(const std::string& path) override;
  void makeFolder(const std::string& path) override;
  void removeFolder(const std::string& path) override;
  void setReadOnly(const std::string& path, bool readOnly) override;
  void flushFolder(const std::string& folder) override;
  uint64_t freeSpace() override;
  bool readsInParallel() const override { return true; }
  std::unique_ptr<FolderLock> lockForUpdate() override;

 private:
  struct Walk;
  Walk walkTo(const std::string& folder) const;
  int parentOf(const std::string& path, const char* operation) const;
  int openPlainFile(const std::string& path, const char* operation, int flags) const;
  std::string root_;
  int rootFd_ = -1;
};

}  // namespace vxapply
