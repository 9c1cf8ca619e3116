// The smallest PE32 image the packaging step takes for a launcher, for tests that package one.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace vxtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint32_t v) { b[at] = v & 0xff, b[at + 1] = (v >> 8) & 0xff; }
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

// A minimal PE32 image: headers to 0x400, then two sections of 0x200 bytes each.
constexpr size_t kPe = 0x80, kOpt = kPe + 24, kOptSize = 224, kSections = kOpt + kOptSize;
inline Bytes MakeImage() {
  Bytes b(0x800, 0);
  b[0] = 'M', b[1] = 'Z';
  Put32(b, 0x3c, kPe);
  std::memcpy(&b[kPe], "PE\0\0", 4);
  Put16(b, kPe + 4, 0x14c);
  Put16(b, kPe + 6, 2);
  Put32(b, kPe + 8, 0x6b2537db);  // the link time stamp, never to be read as a pointer
  Put16(b, kPe + 20, kOptSize);
  Put16(b, kOpt, 0x10b);
  Put32(b, kOpt + 60, 0x400);  // SizeOfHeaders
  Put32(b, kOpt + 92, 16);     // NumberOfRvaAndSizes
  for (int i = 0; i < 2; ++i) {
    Put32(b, kSections + i * 40 + 16, 0x200);
    Put32(b, kSections + i * 40 + 20, 0x400 + i * 0x200);
  }
  return b;
}

}  // namespace vxtest
