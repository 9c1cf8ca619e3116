// The fixed tables of RFC 1951: length and distance symbols, the fixed codes, the order of the
// code-length code's lengths in a dynamic header.
#pragma once
#include <cstdint>

namespace vxcodec::deflate {

constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kLitCodes = 286, kDistCodes = 30, kCodeLengthCodes = 19, kMaxCodeBits = 15;
constexpr unsigned kMinMatch = 3, kMaxMatch = 258, kMaxDistance = 32768;

// clang-format off
constexpr uint16_t kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                      35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
                                    513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr uint8_t kCodeLengthExtra[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// clang-format on

// Length 3..258 to its symbol's index 0..28 (symbol 257 + index).
inline unsigned lengthIndex(unsigned len) {
  unsigned i = 28;
  while (kLengthBase[i] > len) --i;
  return i;
}

inline unsigned distIndex(unsigned dist) {
  unsigned i = 29;
  while (kDistBase[i] > dist) --i;
  return i;
}

inline uint8_t fixedLitLength(unsigned sym) { return sym < 144 ? 8 : sym < 256 ? 9 : sym < 280 ? 7 : 8; }

}  // namespace vxcodec::deflate
