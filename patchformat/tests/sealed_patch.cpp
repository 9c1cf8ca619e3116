/*
 * Lays a container out as header, stored manifest and blob area, one after the other, with the
 * header made by the same helpers from the bytes that go in.
 */
#include "patchformat/tests/sealed_patch.h"

#include "patchformat/container_frame.h"

namespace vxpatch::testing {

std::vector<uint8_t> sealPatch(const std::vector<uint8_t>& manifest, const std::vector<uint8_t>& blobArea,
                               std::optional<uint64_t> declaredRawSize) {
  using namespace layout;
  const std::vector<uint8_t> stored = storedManifest(manifest);
  const uint64_t total = kHeaderSize + stored.size() + blobArea.size();
  // Only the raw size can be declared falsely; the total and the stored bytes given to the header
  // are the real ones.
  const auto header = containerHeader(stored, declaredRawSize ? *declaredRawSize : manifest.size(), total);
  std::vector<uint8_t> p(header.begin(), header.end());
  p.insert(p.end(), stored.begin(), stored.end());
  p.insert(p.end(), blobArea.begin(), blobArea.end());
  return p;
}

}  // namespace vxpatch::testing
