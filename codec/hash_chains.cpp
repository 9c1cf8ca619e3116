/*
 * Links each position to the latest earlier one in its hash bucket: the constructor sizes the
 * tables, and extend() fills them in ascending order.
 */
#include "codec/hash_chains.h"

#include <algorithm>
#include <stdexcept>

namespace vxcodec {

HashChains::HashChains(const uint8_t* data, uint64_t size, unsigned width) : data_(data), size_(size), width_(width) {
  if (size > kMaxSpan) throw std::length_error("hash chain span too large");
  unsigned bits = 16;
  while (bits < 24 && (uint64_t(1) << bits) < size) ++bits;
  shift_ = 32 - bits;
  head_.assign(size_t(1) << bits, kNone);
  prev_.assign(size_t(std::min(size, kKept)), kNone);
}

void HashChains::extend(uint64_t to) {
  for (; added_ < to; ++added_) {
    // The last width_ - 1 positions have too few bytes to hash, so they get no link and enter no
    // bucket.
    if (added_ + width_ > size_) {
      prev_[slot(added_)] = kNone;
      continue;
    }
    uint32_t b = hash(data_ + added_) >> shift_;
    prev_[slot(added_)] = head_[b];
    head_[b] = uint32_t(added_);
  }
}

}  // namespace vxcodec
