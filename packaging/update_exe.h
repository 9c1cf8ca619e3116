// The update .exe: the launcher's image with one patch right behind it. Signing appends its
// certificate table behind the patch, so the patch is found from the PE headers, never from the
// end of the file, and the container's own length and checksums say where it ends.
#pragma once
#include <cstdint>
#include <filesystem>

#include "packaging/product_file.h"
#include "patchformat/byte_source.h"

namespace vxpack {

// Writes `out` from an unsigned launcher and a patch file, after checking both fully; with a
// product, the launcher's copy in `out` carries it (packaging/product_stamp.h).
// Throws std::runtime_error with a message for the user (ProductError for the product).
void writeUpdateExe(const std::filesystem::path& launcher, const std::filesystem::path& patch,
                    const std::filesystem::path& out, const Product* product = nullptr);

// The offset of the patch inside an update .exe (signed or not); the patch reader checks the rest.
// Throws std::runtime_error when the file is no update .exe.
uint64_t locatePatchInExe(vxpatch::ByteSource& exe);

}  // namespace vxpack
