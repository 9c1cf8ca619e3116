// Bits in deflate's order, least significant first: a reader over bytes in memory, a writer to an
// output stream, and a small bit string that holds one dynamic block header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/delta.h"

namespace vxcodec::deflate {

// Reads past the end give zero bits and set `overrun`, so parsers check once per step.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size, uint64_t startBit = 0) : data_(data), bits_(uint64_t(size) * 8) {
    pos_ = startBit;
  }
  unsigned get(unsigned n) {
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i) v |= bit() << i;
    return v;
  }
  unsigned bit() {
    if (pos_ >= bits_) {
      overrun = true;
      return 0;
    }
    unsigned b = (data_[pos_ >> 3] >> (pos_ & 7)) & 1;
    ++pos_;
    return b;
  }
  uint64_t position() const { return pos_; }
  void seek(uint64_t bit) { pos_ = bit; }
  bool overrun = false;

 private:
  const uint8_t* data_;
  uint64_t bits_;
  uint64_t pos_;
};

// A dynamic block's header after its first three bits, at most 14 + 19 * 3 + 316 * 7 bits.
struct HeaderBits {
  static constexpr unsigned kMaxBits = 2304;
  uint8_t bytes[kMaxBits / 8] = {};
  unsigned size = 0;  // in bits

  // False when the header would be longer than any valid one.
  bool put(unsigned v, unsigned n) {
    if (size + n > kMaxBits) return false;
    for (unsigned i = 0; i < n; ++i, ++size) {
      if ((v >> i) & 1) bytes[size >> 3] |= uint8_t(1u << (size & 7));
    }
    return true;
  }
  bool operator==(const HeaderBits& o) const {
    if (size != o.size) return false;
    for (unsigned i = 0; i < size; ++i) {
      if (((bytes[i >> 3] ^ o.bytes[i >> 3]) >> (i & 7)) & 1) return false;
    }
    return true;
  }
};

class BitWriter {
 public:
  explicit BitWriter(OutputStream& out) : out_(out) {}
  void put(uint32_t v, unsigned n) {
    acc_ |= uint64_t(v) << fill_;
    fill_ += n;
    while (fill_ >= 8) {
      buf_[used_++] = uint8_t(acc_);
      acc_ >>= 8;
      fill_ -= 8;
      if (used_ == sizeof buf_) flush();
    }
    bits_ += n;
  }
  void put(const HeaderBits& h) {
    for (unsigned i = 0; i < h.size; ++i) put((h.bytes[i >> 3] >> (i & 7)) & 1, 1);
  }
  // Bits up to the next byte boundary.
  unsigned padding() const { return (8 - fill_) & 7; }
  void bytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) put(p[i], 8);
  }
  void flush() {
    if (used_) out_.write(buf_, used_);
    used_ = 0;
  }
  // Also the bits short of a whole byte, zeros above them: a piece that another one continues.
  void flushPartial() {
    if (fill_) buf_[used_++] = uint8_t(acc_), acc_ = 0, fill_ = 0;
    flush();
  }
  uint64_t bitCount() const { return bits_; }

 private:
  OutputStream& out_;
  uint8_t buf_[4096];
  size_t used_ = 0;
  uint64_t acc_ = 0;
  unsigned fill_ = 0;
  uint64_t bits_ = 0;
};

}  // namespace vxcodec::deflate
