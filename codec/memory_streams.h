// The codec's streams over bytes held whole in memory.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/delta.h"

namespace vxcodec {

// A delta or other stream, read in order.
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

// Everything written, kept in `bytes`.
struct MemoryOutput : OutputStream {
  void write(const uint8_t* data, size_t n) override { bytes.insert(bytes.end(), data, data + n); }
  std::vector<uint8_t> bytes;
};

// Random access to bytes that must outlive it; reads stay within size() as ByteSource promises.
class MemoryView : public ByteSource {
 public:
  MemoryView(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (n) std::memcpy(out, data_ + offset, n);
  }

 private:
  const uint8_t* data_;
  uint64_t size_;
};

}  // namespace vxcodec
