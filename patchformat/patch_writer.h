// Writes the container: header, manifest, blobs, each part under a checksum.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>

#include "codec/delta.h"
#include "patchformat/manifest.h"

namespace vxpatch {

// Writes the blob with this index, all of it, to out.
using BlobWriter = std::function<void(uint32_t blob, vxcodec::OutputStream& out)>;

// Writes `manifest` and its blobs as a patch to out. Each BlobInfo's size and hash must be set;
// the offsets are computed here. The blobs are fetched one at a time through writeBlob and must
// match their size and hash (std::logic_error otherwise). The same manifest and blobs always give
// the same bytes. Throws std::runtime_error when writing fails.
void writePatch(const Manifest& manifest, const BlobWriter& writeBlob, std::ostream& out);

}  // namespace vxpatch
