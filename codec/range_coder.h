// Binary adaptive range coder (carry-propagating, 32-bit range, 11-bit probabilities). Adaptation
// keeps every probability at least 15/2048 from either end, so one byte of renormalisation per bit
// is always enough.
// Symbol models are written once against `bit`/`direct`: the encoder passes the value in, the
// decoder gets it back through the same reference, so both sides cannot drift apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/delta.h"

namespace vxcodec {

using Prob = uint16_t;
constexpr int kProbBits = 11;
constexpr Prob kProbHalf = 1 << (kProbBits - 1);
constexpr int kAdaptShift = 4;
constexpr uint32_t kTopValue = 1u << 24;

class RangeEncoder {
 public:
  explicit RangeEncoder(std::vector<uint8_t>& out) : out_(out) {}

  void bit(Prob& p, unsigned& b) {
    uint32_t bound = (range_ >> kProbBits) * p;
    if (b == 0) {
      range_ = bound;
      p = Prob(p + (((1u << kProbBits) - p) >> kAdaptShift));
    } else {
      low_ += bound;
      range_ -= bound;
      p = Prob(p - (p >> kAdaptShift));
    }
    if (range_ < kTopValue) {
      range_ <<= 8;
      shiftLow();
    }
  }

  // Equiprobable bits, most significant first; n <= 32.
  void direct(uint64_t& v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      range_ >>= 1;
      if ((v >> i) & 1) low_ += range_;
      if (range_ < kTopValue) {
        range_ <<= 8;
        shiftLow();
      }
    }
  }

  void finish() {
    for (int i = 0; i < 5; ++i) shiftLow();
  }

 private:
  void shiftLow() {
    if (uint32_t(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      uint8_t carry = uint8_t(low_ >> 32);
      uint8_t temp = cache_;
      do {
        out_.push_back(uint8_t(temp + carry));
        temp = 0xFF;
      } while (--cacheSize_ != 0);
      cache_ = uint8_t(uint32_t(low_) >> 24);
    }
    ++cacheSize_;
    low_ = uint64_t(uint32_t(low_) << 8);
  }

  std::vector<uint8_t>& out_;
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  uint64_t cacheSize_ = 1;
};

// Where the decoder's bytes come from; refill() throws DecodeError when nothing is left.
class ByteFeed {
 public:
  virtual ~ByteFeed() = default;
  uint8_t next() {
    if (cur_ == end_) refill();
    return *cur_++;
  }

 protected:
  virtual void refill() = 0;
  const uint8_t* cur_ = nullptr;
  const uint8_t* end_ = nullptr;
};

class RangeDecoder {
 public:
  explicit RangeDecoder(ByteFeed& feed) : feed_(feed) {
    if (feed_.next() != 0) throw DecodeError("coded block has a bad first byte");
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | feed_.next();
    if (code_ == 0xFFFFFFFFu) throw DecodeError("coded block has a bad start");
  }

  void bit(Prob& p, unsigned& b) {
    uint32_t bound = (range_ >> kProbBits) * p;
    if (code_ < bound) {
      range_ = bound;
      p = Prob(p + (((1u << kProbBits) - p) >> kAdaptShift));
      b = 0;
    } else {
      code_ -= bound;
      range_ -= bound;
      p = Prob(p - (p >> kAdaptShift));
      b = 1;
    }
    normalize();
  }

  void direct(uint64_t& v, int n) {
    uint64_t r = 0;
    for (int i = 0; i < n; ++i) {
      range_ >>= 1;
      unsigned b = code_ >= range_;
      if (b) code_ -= range_;
      r = (r << 1) | b;
      normalize();
    }
    v = r;
  }

 private:
  void normalize() {
    if (range_ < kTopValue) {
      range_ <<= 8;
      code_ = (code_ << 8) | feed_.next();
    }
  }

  ByteFeed& feed_;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
};

}  // namespace vxcodec
