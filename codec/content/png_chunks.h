// The PNG container as the content delta sees it: a signature, then chunks of a 4-byte big-endian
// data length, a 4-byte type, the data and a CRC-32 of type and data.
#pragma once
#include <cstdint>
#include <cstring>

namespace vxcodec::content::png {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kImageData[4] = {'I', 'D', 'A', 'T'};
constexpr uint32_t kMaxChunkLength = 0x7fffffff;
constexpr uint64_t kChunkFraming = 12;  // length, type and CRC around the data

inline uint32_t loadBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void storeBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline bool isImageData(const uint8_t* type) { return std::memcmp(type, kImageData, 4) == 0; }

// The two bytes a zlib stream starts with: deflate, a window of at most 32 KiB, no preset dictionary.
inline bool isZlibHeader(uint8_t cmf, uint8_t flg) {
  return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && !(flg & 0x20) && (unsigned(cmf) << 8 | flg) % 31 == 0;
}

}  // namespace vxcodec::content::png
