// The game folder seen through the wide Win32 API. Paths are made absolute with the \\?\ prefix, so
// names beyond 260 characters and characters outside any code page work; errors keep their Windows
// meaning (a file open elsewhere without sharing is "in use", a read-only one "access denied").
#pragma once
#include <string>

#include "patchapply/file_system.h"

namespace vxengine {

class Win32FileSystem : public vxapply::FileSystem {
 public:
  // The root must be an absolute path (drive or UNC); it is normalised once here. Throws FsError.
  explicit Win32FileSystem(const std::wstring& root);

  vxapply::NodeInfo stat(const std::string& path) override;
  std::vector<std::string> list(const std::string& folder) override;
  std::unique_ptr<vxapply::ReadableFile> openRead(const std::string& path) override;
  std::unique_ptr<vxapply::WritableFile> createNew(const std::string& path) override;
  void move(const std::string& from, const std::string& to) override;
  void removeFile(const std::string& path) override;
  void makeFolder(const std::string& path) override;
  void removeFolder(const std::string& path) override;
  void setReadOnly(const std::string& path, bool readOnly) override;
  void flushFolder(const std::string& folder) override;
  uint64_t freeSpace() override;
  std::unique_ptr<vxapply::FolderLock> lockForUpdate() override;

  // The \\?\ form of a path under the root.
  std::wstring full(const std::string& path) const;

 private:
  std::wstring root_;
};

}  // namespace vxengine
