// A stream's bytes made in memory, refused past the size its region gives.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/delta.h"

namespace vxcodec::content {

class BoundedOutput : public OutputStream {
 public:
  BoundedOutput(std::vector<uint8_t>& bytes, uint64_t size, const char* tooLong)
      : bytes_(bytes), size_(size), tooLong_(tooLong) {
    bytes_.reserve(size_t(size));
  }
  void write(const uint8_t* data, size_t n) override {
    if (n > size_ - bytes_.size()) throw DecodeError(tooLong_);
    bytes_.insert(bytes_.end(), data, data + n);
  }

 private:
  std::vector<uint8_t>& bytes_;
  uint64_t size_;
  const char* tooLong_;
};

}  // namespace vxcodec::content
