// The update .exe: the launcher's image with one patch right behind it. Signing appends its
// certificate table behind the patch, so the patch is found from the PE headers, never from the
// end of the file, and the container's own length and checksums say where it ends.
#pragma once
#include <filesystem>

#include "packaging/product_file.h"

namespace vxpack {

// Writes `out` from an unsigned launcher and a patch file, after checking both fully; with a
// product, the launcher's copy in `out` carries it (packaging/product_stamp.h).
// Throws std::runtime_error with a message for the user (ProductError for the product).
void writeUpdateExe(const std::filesystem::path& launcher, const std::filesystem::path& patch,
                    const std::filesystem::path& out, const Product* product = nullptr);

// Where writeUpdateExe makes `out` before renaming it into place.
std::filesystem::path partialExePath(const std::filesystem::path& out);

}  // namespace vxpack
