// The patch that the update .exe carries behind its PE image. The image's headers say where the data
// begins and, in a signed file, where the certificate table begins; the container's own magic, length
// and checksums decide the rest, so signing the .exe afterwards changes nothing for us.
#pragma once
#include <cstdint>
#include <optional>

#include "patchformat/byte_source.h"

namespace vxpack {

struct CarriedRegion {
  uint64_t offset = 0;  // the image's end: where the patch must begin
  uint64_t end = 0;     // the certificate table's start, or the end of the file
};

// Empty when the file is no PE image or nothing follows its image.
std::optional<CarriedRegion> findCarriedPatch(vxcodec::ByteSource& file);

// The first `size` bytes of another source, so that no read reaches into the signature.
class ByteSourcePrefix : public vxcodec::ByteSource {
 public:
  ByteSourcePrefix(vxcodec::ByteSource& whole, uint64_t size) : whole_(whole), size_(size) {}
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  vxcodec::ByteSource& whole_;
  uint64_t size_;
};

}  // namespace vxpack
