// Little-endian base-128 numbers, as used in the delta's framing.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace vxcodec {

inline void putVarint(std::vector<uint8_t>& buf, uint64_t v) {
  while (v >= 0x80) {
    buf.push_back(uint8_t(v) | 0x80);
    v >>= 7;
  }
  buf.push_back(uint8_t(v));
}

// Reads one number, a byte at a time from nextByte(); empty when it does not fit 64 bits.
template <typename NextByte>
std::optional<uint64_t> getVarint(NextByte nextByte) {
  uint64_t v = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    uint8_t b = nextByte();
    if (shift == 63 && b > 1) break;
    v |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  return std::nullopt;
}

}  // namespace vxcodec
