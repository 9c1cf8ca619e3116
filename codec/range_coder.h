// Binary adaptive range coder (carry-propagating, 32-bit range, 11-bit probabilities). Adaptation
// keeps every probability at least 15/2048 from either end, so one byte of renormalisation per bit
// is always enough. A plain stream starts with a zero byte and ends with five bytes of flush. A
// lean stream (the delta's chunks) has neither that zero byte nor trailing zero bytes: its reader
// gives zeros past its end, and the encoder ends on the value of its last interval with the most
// trailing zero bits.
// Symbol models are written once against `bit`/`tree`/`direct`: the encoder passes the value in, the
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
  explicit RangeEncoder(std::vector<uint8_t>& out, bool lean = false) : out_(&out), lean_(lean), lead_(lean) {}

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

  // A binary tree of `bits` decisions, most significant first, over probs[1 .. 2^bits).
  void tree(Prob* probs, unsigned bits, unsigned& sym) {
    RangeEncoder coder = *this;
    unsigned m = 1;
    for (unsigned i = bits; i-- > 0;) {
      unsigned b = (sym >> i) & 1;
      coder.bit(probs[m], b);
      m = (m << 1) | b;
    }
    *this = coder;
    sym = m - (1u << bits);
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

  // Ends the stream begun when out held `start` bytes.
  void finish(size_t start = 0) {
    if (lean_) {
      uint64_t mask = 0xFFFFFFFFu;
      while (((low_ + mask) & ~mask) >= low_ + range_) mask >>= 1;
      low_ = (low_ + mask) & ~mask;
    }
    for (int i = 0; i < 5; ++i) shiftLow();
    if (lean_)
      while (out_->size() > start && out_->back() == 0) out_->pop_back();
  }

 private:
  void shiftLow() {
    if (uint32_t(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      uint8_t carry = uint8_t(low_ >> 32);
      uint8_t temp = cache_;
      do {
        // The first byte is always zero: a lean stream leaves it out.
        if (lead_)
          lead_ = false;
        else
          out_->push_back(uint8_t(temp + carry));
        temp = 0xFF;
      } while (--cacheSize_ != 0);
      cache_ = uint8_t(uint32_t(low_) >> 24);
    }
    ++cacheSize_;
    low_ = uint64_t(uint32_t(low_) << 8);
  }

  std::vector<uint8_t>* out_;
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  uint64_t cacheSize_ = 1;
  bool lean_, lead_;
};

// Where the decoder's bytes come from; at the end of a plain stream refill() throws DecodeError, past
// the end of a lean one it gives zeros.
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

// Every symbol goes through bit and tree: kept inline even in large callers.
#define VX_HOT inline __attribute__((always_inline))

// Copyable, so a hot loop can work on a local copy that the compiler keeps in registers.
class RangeDecoder {
 public:
  explicit RangeDecoder(ByteFeed& feed, bool lean = false) : feed_(&feed) {
    if (!lean && feed_->next() != 0) throw DecodeError("coded block has a bad first byte");
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | feed_->next();
    if (code_ == 0xFFFFFFFFu) throw DecodeError("coded block has a bad start");
  }

  // Free of branches on the bit itself: most bits of a tree are hard to predict. The same updates
  // as the encoder's, in arithmetic form: with a 1, range - bound and p - p/16; with a 0, bound and
  // p + (2048 - p)/16, which is p - ceil((p - 2048)/16) = p - floor((p - 2033)/16).
  VX_HOT void bit(Prob& p, unsigned& b) {
    uint32_t bound = (range_ >> kProbBits) * p;
    unsigned one = code_ >= bound;
    uint32_t mask = 0u - one;
    code_ -= bound & mask;
    range_ = bound + ((range_ - 2 * bound) & mask);
    int32_t toward = int32_t(~mask & ((1u << kProbBits) - (1u << kAdaptShift) + 1));
    p = Prob(int32_t(p) - ((int32_t(p) - toward) >> kAdaptShift));
    b = one;
    normalize();
  }

  // Bits that nearly always come out 0, one for each k in [from, to) with the probability prob(k)
  // gives: decodes them until the first 1 (then `one` is set); returns how many 0s came before.
  // A predictable branch and the state in registers: the loop of difference runs.
  template <class ProbOf>
  size_t zeros(size_t from, size_t to, ProbOf prob, unsigned& one) {
    uint32_t range = range_, code = code_;
    one = 0;
    for (size_t k = from; k < to; ++k) {
      Prob& p = prob(k);
      Prob v = p;
      uint32_t bound = (range >> kProbBits) * v;
      if (__builtin_expect(code >= bound, 0)) {
        p = Prob(v - (v >> kAdaptShift));
        range_ = range - bound;
        code_ = code - bound;
        normalize();
        one = 1;
        return k - from;
      }
      range = bound;
      p = Prob(v + (((1u << kProbBits) - v) >> kAdaptShift));
      if (range < kTopValue) {
        range <<= 8;
        code = (code << 8) | feed_->next();
      }
    }
    range_ = range;
    code_ = code;
    return to - from;
  }

  // The encoder's tree walk; both children's probabilities are loaded before the bit that picks
  // one is known, which takes the load off the chain from bit to bit.
  VX_HOT void tree(Prob* probs, unsigned bits, unsigned& sym) {
    RangeDecoder coder = *this;
    unsigned m = 1;
    Prob v = probs[1];
    // Unrolled where the caller's bit count is a constant: no loop branch, no test of i per bit.
#pragma GCC unroll 8
    for (unsigned i = bits; i-- > 0;) {
      Prob v0 = i ? probs[2 * m] : 0, v1 = i ? probs[2 * m + 1] : 0;
      Prob p = v;
      unsigned b;
      coder.bit(p, b);
      probs[m] = p;
      m = (m << 1) | b;
      v = b ? v1 : v0;
    }
    *this = coder;
    sym = m - (1u << bits);
  }

  void direct(uint64_t& v, int n) {
    RangeDecoder coder = *this;
    uint64_t r = 0;
    for (int i = 0; i < n; ++i) {
      coder.range_ >>= 1;
      unsigned b = coder.code_ >= coder.range_;
      coder.code_ -= coder.range_ & (0u - b);
      r = (r << 1) | b;
      coder.normalize();
    }
    *this = coder;
    v = r;
  }

 private:
  void normalize() {
    if (range_ < kTopValue) {
      range_ <<= 8;
      code_ = (code_ << 8) | feed_->next();
    }
  }

  ByteFeed* feed_;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
};

}  // namespace vxcodec
