// Little-endian base-128 numbers, as used in the delta's framing.
#pragma once
#include <cstdint>
#include <vector>

namespace vxcodec {

inline void putVarint(std::vector<uint8_t>& buf, uint64_t v) {
  while (v >= 0x80) {
    buf.push_back(uint8_t(v) | 0x80);
    v >>= 7;
  }
  buf.push_back(uint8_t(v));
}

}  // namespace vxcodec
