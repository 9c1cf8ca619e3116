// Hash chains over a span of at most 4 GiB: for each position, the previous one whose next
// `width` bytes (4 or 8) hash alike, and for each hash the last such position.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxcodec {

class HashChains {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint64_t kMaxSpan = kNone - 1;

  HashChains(const uint8_t* data, uint64_t size, unsigned width);

  unsigned width() const { return width_; }
  uint32_t bucket(const uint8_t* p) const { return hash(p) >> shift_; }
  uint32_t head(uint32_t b) const { return head_[b]; }
  uint32_t prev(uint64_t pos) const { return prev_[size_t(pos)]; }

 private:
  uint32_t hash(const uint8_t* p) const {
    uint64_t v = 0;
    for (unsigned i = 0; i < width_; ++i) v |= uint64_t(p[i]) << (8 * i);
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> 32);
  }

  unsigned width_;
  unsigned shift_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
};

}  // namespace vxcodec
