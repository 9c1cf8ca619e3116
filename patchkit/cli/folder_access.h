// The folder an apply or verify works on, through the same file-system layer the engine uses:
// POSIX calls natively, the engine's wide Win32 calls on Windows.
#pragma once
#include <filesystem>
#include <memory>

#include "patchapply/file_system.h"

namespace vxcli {

// Throws FsError when the folder does not exist.
std::unique_ptr<vxapply::FileSystem> openFolder(const std::filesystem::path& folder);

}  // namespace vxcli
