/*
 * Encodes a manifest for storage and builds the fixed-size header that describes it; the stored
 * bytes must exist first, because the header holds their size and hash.
 */
#include "patchformat/container_frame.h"

#include <cstring>

#include "codec/delta.h"
#include "codec/little_endian.h"
#include "codec/memory_streams.h"

namespace vxpatch {

std::vector<uint8_t> storedManifest(const std::vector<uint8_t>& raw) {
  vxcodec::MemoryOutput stored;
  vxcodec::encodeDelta(nullptr, 0, raw.data(), raw.size(), stored);
  return std::move(stored.bytes);
}

std::array<uint8_t, layout::kHeaderSize> containerHeader(const std::vector<uint8_t>& stored, uint64_t rawSize,
                                                         uint64_t totalLength) {
  using namespace layout;
  std::array<uint8_t, kHeaderSize> header{};
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  vxcodec::storeLe32(&header[kVersionAt], kFormatVersion);
  vxcodec::storeLe64(&header[kTotalLengthAt], totalLength);
  vxcodec::storeLe64(&header[kManifestSizeAt], stored.size());
  vxcodec::storeLe64(&header[kManifestRawSizeAt], rawSize);
  const Hash256 manifestHash = sha256(stored.data(), stored.size());
  std::memcpy(&header[kManifestHashAt], manifestHash.bytes.data(), manifestHash.bytes.size());
  // Must come after every other field is written, since it covers the first 68 bytes, the
  // manifest's hash included. A change to the stored manifest therefore changes both hashes. The
  // 32 bytes stored at 68 fill the header to exactly 100.
  const Hash256 headerHash = sha256(header.data(), kHeaderHashAt);
  std::memcpy(&header[kHeaderHashAt], headerHash.bytes.data(), headerHash.bytes.size());
  return header;
}

}  // namespace vxpatch
