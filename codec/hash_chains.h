// Hash chains over a span of at most 4 GiB: for each position, the previous one whose next
// `width` bytes (4 or 8) hash alike. Positions are added in order, and only the last kKept of them
// keep their links (older ones are out of any match's reach), so a large span costs kKept entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/format.h"

namespace vxcodec {

class HashChains {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint64_t kMaxSpan = kNone - 1;
  // Links kept: a match's reach back, and 8 MiB of positions being matched ahead of it (each MiB
  // ahead costs 4 MiB and lets one more thread match).
  static constexpr uint64_t kKept = format::kHistory + (uint64_t(8) << 20);

  // The hash's size follows the whole span, whatever part of it is added.
  HashChains(const uint8_t* data, uint64_t size, unsigned width);

  // Adds the positions up to `to` (at most the span's size).
  void extend(uint64_t to);
  uint64_t added() const { return added_; }
  // Only for the last kKept positions added.
  uint32_t prev(uint64_t pos) const { return prev_[slot(pos)]; }

 private:
  size_t slot(uint64_t pos) const { return size_t(prev_.size() == kKept ? pos % kKept : pos); }
  uint32_t hash(const uint8_t* p) const {
    uint64_t v = 0;
    for (unsigned i = 0; i < width_; ++i) v |= uint64_t(p[i]) << (8 * i);
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> 32);
  }

  const uint8_t* data_;
  uint64_t size_;
  unsigned width_;
  unsigned shift_;
  uint64_t added_ = 0;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
};

}  // namespace vxcodec
