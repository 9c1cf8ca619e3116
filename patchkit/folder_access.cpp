/*
 * Makes a folder path absolute, so a later change of working directory does not matter, and wraps
 * it in the platform's FileSystem; a path that is no folder ends in FsError with NotFound.
 */
#include "patchkit/folder_access.h"

#ifdef _WIN32
#include "winio/win32_file_system.h"
#else
#include "patchapply/posix_file_system.h"
#endif

namespace vxbuild {

std::unique_ptr<vxapply::FileSystem> openFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path root = std::filesystem::absolute(folder, ec);
  if (ec || !std::filesystem::is_directory(root, ec))
    throw vxapply::FsError(vxapply::FsFailure::NotFound, "open folder", folder.u8string(), "no such folder");
#ifdef _WIN32
  return std::make_unique<vxwinio::Win32FileSystem>(root.wstring());
#else
  return std::make_unique<vxapply::PosixFileSystem>(root.string());
#endif
}

}  // namespace vxbuild
