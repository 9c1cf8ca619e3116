/*
 * Locates data appended to an executable, between the end of its image and its certificate table
 * or the file's end, and limits reads to a prefix of a source.
 */
#include "packaging/carried_patch.h"

#include "packaging/pe_layout.h"
#include "patchformat/patch_error.h"

namespace vxpack {

std::optional<CarriedRegion> findCarriedPatch(vxcodec::ByteSource& file) {
  PeLayout layout;
  try {
    layout = readPeLayout(file);
  } catch (const NotAPortableExecutable&) {
    return std::nullopt;
  }
  const uint64_t end = layout.certificateOffset ? layout.certificateOffset : file.size();
  if (end <= layout.imageEnd) return std::nullopt;
  return CarriedRegion{layout.imageEnd, end};
}

void ByteSourcePrefix::readAt(uint64_t offset, uint8_t* out, size_t n) {
  // Subtracting avoids an overflowing sum: with size_ 100, offset 90 and n 20, 10 < 20 throws.
  if (offset > size_ || size_ - offset < n)
    throw vxpatch::PatchError(vxpatch::PatchErrorCode::Truncated,
                              "the patch runs into the signature or past the file's end");
  whole_.readAt(offset, out, n);
}

}  // namespace vxpack
