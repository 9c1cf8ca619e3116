// The header that frames a patch's manifest and blobs, with its checksum and the manifest's: made by
// the writer, and by tests that seal what the writer would refuse.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "patchformat/container_layout.h"
#include "patchformat/hash256.h"

namespace vxpatch {

// The manifest as the container stores it: encoded by the codec against nothing.
std::vector<uint8_t> storedManifest(const std::vector<uint8_t>& raw);

// The header of a patch of totalLength bytes whose stored manifest decodes to rawSize bytes.
std::array<uint8_t, layout::kHeaderSize> containerHeader(const std::vector<uint8_t>& stored, uint64_t rawSize,
                                                         uint64_t totalLength);

}  // namespace vxpatch
