#include "codec/hash_chains.h"

#include <stdexcept>

namespace vxcodec {

HashChains::HashChains(const uint8_t* data, uint64_t size, unsigned width) : width_(width) {
  if (size > kMaxSpan) throw std::length_error("hash chain span too large");
  unsigned bits = 16;
  while (bits < 24 && (uint64_t(1) << bits) < size) ++bits;
  shift_ = 32 - bits;
  head_.assign(size_t(1) << bits, kNone);
  prev_.assign(size_t(size), kNone);
  for (uint64_t i = 0; i + width <= size; ++i) {
    uint32_t b = bucket(data + i);
    prev_[size_t(i)] = head_[b];
    head_[b] = uint32_t(i);
  }
}

}  // namespace vxcodec
