#include "patchformat/tests/sealed_patch.h"

#include <cstring>

#include "codec/delta.h"
#include "codec/little_endian.h"
#include "codec/memory_streams.h"
#include "patchformat/container_layout.h"
#include "patchformat/hash256.h"

namespace vxpatch::testing {

std::vector<uint8_t> sealPatch(const std::vector<uint8_t>& manifest, const std::vector<uint8_t>& blobArea,
                               std::optional<uint64_t> declaredRawSize) {
  using namespace layout;
  vxcodec::MemoryOutput stored;
  vxcodec::encodeDelta(nullptr, 0, manifest.data(), manifest.size(), stored);
  std::vector<uint8_t> p(kHeaderSize);
  std::memcpy(p.data(), kMagic, 8);
  vxcodec::storeLe32(&p[kVersionAt], kFormatVersion);
  vxcodec::storeLe32(&p[kHeaderSizeAt], kHeaderSize);
  uint64_t total = kHeaderSize + stored.bytes.size() + blobArea.size() + kTrailerSize;
  vxcodec::storeLe64(&p[kTotalLengthAt], total);
  vxcodec::storeLe64(&p[kManifestSizeAt], stored.bytes.size());
  vxcodec::storeLe64(&p[kManifestRawSizeAt], declaredRawSize ? *declaredRawSize : manifest.size());
  Hash256 mh = sha256(stored.bytes.data(), stored.bytes.size());
  std::memcpy(&p[kManifestHashAt], mh.bytes.data(), 32);
  Hash256 hh = sha256(p.data(), kHeaderHashAt);
  std::memcpy(&p[kHeaderHashAt], hh.bytes.data(), 32);
  p.insert(p.end(), stored.bytes.begin(), stored.bytes.end());
  p.insert(p.end(), blobArea.begin(), blobArea.end());
  Hash256 whole = sha256(p.data(), p.size());
  std::vector<uint8_t> trailer(kTrailerSize);
  std::memcpy(trailer.data(), kTrailerMagic, 8);
  vxcodec::storeLe64(&trailer[kTrailerLengthAt], total);
  std::memcpy(&trailer[kTrailerHashAt], whole.bytes.data(), 32);
  p.insert(p.end(), trailer.begin(), trailer.end());
  return p;
}

}  // namespace vxpatch::testing
