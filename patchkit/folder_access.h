// A folder through the same file-system layer the engine uses, POSIX calls natively, the engine's
// wide Win32 calls on Windows: the one an apply or verify works on, and the builder's spool folder
// for the scratch files of its check of each delta.
#pragma once
#include <filesystem>
#include <memory>

#include "patchapply/file_system.h"

namespace vxbuild {

// Throws FsError when the folder does not exist.
std::unique_ptr<vxapply::FileSystem> openFolder(const std::filesystem::path& folder);

}  // namespace vxbuild
