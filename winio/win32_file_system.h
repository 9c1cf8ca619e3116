// The game folder seen through the wide Win32 API. Every entry below the root is reached by
// handles opened relative to their checked parent, never through a link (see win32_no_follow.h),
// so names beyond 260 characters and characters outside any code page work too; errors keep their
// Windows meaning (a file open elsewhere without sharing is "in use", a read-only one "access denied").
#pragma once
#include <string>

#include "patchapply/file_system.h"
#include "winio/win32_no_follow.h"

namespace vxwinio {

class Win32FileSystem : public vxapply::FileSystem {
 public:
  // The root must be an absolute path (drive or UNC); it is opened and resolved once here. Throws FsError.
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
  bool readsInParallel() const override { return true; }
  std::unique_ptr<vxapply::FolderLock> lockForUpdate() override;

 private:
  Entry findAs(const std::string& path, EntryKind wanted, const char* operation) const;
  void renameInto(HANDLE handle, const Entry& folder, const std::wstring& name, const std::string& from);

  NoFollowRoot root_;
  std::wstring volumePath_;  // the root's path, where the free space of its volume is asked for
};

}  // namespace vxwinio
