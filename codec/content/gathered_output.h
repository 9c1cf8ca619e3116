// Small writes gathered into larger ones before they reach a stream where every write costs (a
// file, a hash): the same bytes in the same order, once flush() has come.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/delta.h"

namespace vxcodec::content {

class GatheredOutput : public OutputStream {
 public:
  static constexpr size_t kBytes = 256 << 10;

  explicit GatheredOutput(OutputStream& out) : out_(out) {}
  void write(const uint8_t* data, size_t n) override {
    if (n > kBytes - held_) flush();
    if (n >= kBytes) return out_.write(data, n);
    if (!buffer_) buffer_.reset(new uint8_t[kBytes]);
    std::memcpy(buffer_.get() + held_, data, n);
    held_ += n;
  }
  void flush() {
    if (held_) out_.write(buffer_.get(), held_);
    held_ = 0;
  }

 private:
  OutputStream& out_;
  std::unique_ptr<uint8_t[]> buffer_;  // from the first write on
  size_t held_ = 0;
};

}  // namespace vxcodec::content
