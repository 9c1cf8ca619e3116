// Random access to bytes: old content (a file, or several files seen as one), or a patch (a file,
// a file region behind an executable image, or memory).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxcodec {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at offset, or throws; callers never ask for bytes past size().
  virtual void readAt(uint64_t offset, uint8_t* out, size_t n) = 0;
};

}  // namespace vxcodec
