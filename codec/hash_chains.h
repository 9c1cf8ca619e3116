// Hash chains over a span of at most 4 GiB: for each position, the previous one whose next four
// bytes hash alike, and for each hash the last such position.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxcodec {

class HashChains {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint64_t kMaxSpan = kNone - 1;

  HashChains(const uint8_t* data, uint64_t size);

  uint32_t bucket(const uint8_t* p) const { return hash(p) >> shift_; }
  uint32_t head(uint32_t b) const { return head_[b]; }
  uint32_t prev(uint64_t pos) const { return prev_[size_t(pos)]; }

 private:
  static uint32_t hash(const uint8_t* p) {
    uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    return v * 2654435761u;
  }

  unsigned shift_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
};

}  // namespace vxcodec
