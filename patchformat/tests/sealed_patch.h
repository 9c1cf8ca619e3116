// Seals manifest bytes and blobs into a container with valid checksums, bypassing the writer's
// checks, as a hostile builder would: for tests of what readers refuse.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace vxpatch::testing {

// declaredRawSize: what the header says the manifest decodes to (its real size when empty).
std::vector<uint8_t> sealPatch(const std::vector<uint8_t>& manifest, const std::vector<uint8_t>& blobArea,
                               std::optional<uint64_t> declaredRawSize = {});

}  // namespace vxpatch::testing
