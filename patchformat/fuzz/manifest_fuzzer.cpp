// The manifest decoder and its rules under libFuzzer: any bytes are either refused with a
// PatchError or accepted, and an accepted manifest encodes back to exactly the bytes it came from.
// The container's checksums are left out on purpose: they would stop every mutation before the
// parser, and a hostile builder can always seal whatever it likes.
#include <cstdlib>

#include "patchformat/manifest_codec.h"
#include "patchformat/patch_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kBlobsBegin = 104;
  try {
    vxpatch::Manifest m = vxpatch::decodeManifest(data, size, kBlobsBegin);
    uint64_t end = m.blobs.empty() ? kBlobsBegin : m.blobs.back().offset + m.blobs.back().size;
    vxpatch::validateManifest(m, kBlobsBegin, end);
    std::vector<uint8_t> again = vxpatch::encodeManifest(m);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  } catch (const vxpatch::PatchError&) {
  }
  return 0;
}
