// The file system of a native build: POSIX calls under the root folder. Read-only files behave as
// on Windows (they cannot be removed until the attribute is cleared), so the transaction logic
// meets the same rules natively as in the engine.
#pragma once
#include <string>

#include "patchapply/file_system.h"

namespace vxapply {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root);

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

 private:
  std::string full(const std::string& path) const;
  std::string root_;
};

}  // namespace vxapply
