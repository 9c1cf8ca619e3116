// In-memory ends of the codec's streams, for tests.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/delta.h"
#include "codec/memory_streams.h"

namespace vxcodec::test {

using Bytes = std::vector<uint8_t>;

class MemoryOld : public ByteSource {
 public:
  explicit MemoryOld(const Bytes& data) : data_(data) {}
  uint64_t size() const override { return data_.size(); }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    // The decoder promises never to read outside the old content; hold it to that.
    if (offset > data_.size() || n > data_.size() - offset) throw std::logic_error("read outside old");
    if (n) std::memcpy(out, data_.data() + offset, n);
  }

 private:
  const Bytes& data_;
};

// Hands out the delta in pieces of varying size, and remembers how far the decoder read.
class MemoryInput : public InputStream {
 public:
  explicit MemoryInput(const Bytes& data) : data_(data) {}
  size_t read(uint8_t* out, size_t n) override {
    size_t piece = std::min({n, data_.size() - pos_, size_t(1) + pos_ % 7919});
    if (piece == 0) return 0;
    std::memcpy(out, data_.data() + pos_, piece);
    pos_ += piece;
    return piece;
  }
  size_t consumed() const { return pos_; }

 private:
  const Bytes& data_;
  size_t pos_ = 0;
};

// Counts bytes written without keeping them, and checks them against the expected content.
class CheckingOutput : public OutputStream {
 public:
  explicit CheckingOutput(const Bytes& expected) : expected_(expected) {}
  void write(const uint8_t* data, size_t n) override {
    mismatch_ = mismatch_ || pos_ + n > expected_.size() || std::memcmp(data, expected_.data() + pos_, n) != 0;
    pos_ += n;
  }
  bool matches() const { return !mismatch_ && pos_ == expected_.size(); }

 private:
  const Bytes& expected_;
  size_t pos_ = 0;
  bool mismatch_ = false;
};

using vxcodec::MemoryOutput;

inline Bytes encode(const Bytes& oldData, const Bytes& newData, const EncodeOptions& options = {}) {
  MemoryOutput out;
  encodeDelta(oldData.data(), oldData.size(), newData.data(), newData.size(), out, options);
  return out.bytes;
}

inline Bytes decode(const Bytes& oldData, const Bytes& delta) {
  MemoryOld old(oldData);
  MemoryInput in(delta);
  MemoryOutput out;
  decodeDelta(old, in, out);
  return out.bytes;
}

}  // namespace vxcodec::test
