// A delta or other stream held whole in memory, read through the codec's InputStream interface.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/delta.h"

namespace vxcodec {

class MemoryInput : public InputStream {
 public:
  // The bytes must outlive the stream.
  explicit MemoryInput(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t read(uint8_t* out, size_t n) override {
    n = std::min(n, bytes_.size() - at_);
    if (n) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

}  // namespace vxcodec
