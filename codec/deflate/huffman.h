// Prefix codes of deflate blocks: canonical codes from lengths, a decoder for them, reading a
// dynamic header, and the header that zlib's published tree construction makes from a block's
// symbol counts (with the sizes it compares to choose a block's type).
#pragma once
#include <cstdint>

#include "codec/deflate/bits.h"
#include "codec/deflate/deflate_tables.h"

namespace vxcodec::deflate {

// Code lengths of both alphabets of a block; symbols past nlit / ndist have length 0.
struct CodeLengths {
  uint8_t lit[288] = {};
  uint8_t dist[32] = {};
  unsigned nlit = 0, ndist = 0;
};

CodeLengths fixedLengths();

// Codes ready to write: bit-reversed, so they go out least significant bit first.
struct Encoding {
  uint16_t code[288];
  uint8_t len[288];
};
void makeEncoding(const uint8_t* lens, unsigned n, Encoding& out);

// Canonical decoding by code length counts. False from build() when the lengths over-subscribe,
// or leave the code incomplete where inflaters refuse that (more than one code of length 1).
class Decoding {
 public:
  bool build(const uint8_t* lens, unsigned n, bool allowEmpty);
  // -1 on a bit pattern that is no code (or reading past the end).
  int decode(BitReader& in) const;

 private:
  uint16_t count_[16];
  uint16_t symbol_[288];
};

// Reads a dynamic header after the block's first three bits; false when it is invalid.
bool readDynamicHeader(BitReader& in, CodeLengths& out);

// Symbol counts of a block: literals/lengths with the end of block, distances.
struct SymbolCounts {
  uint32_t lit[kLitCodes] = {};
  uint32_t dist[kDistCodes] = {};
};

// What zlib's block flush computes: its dynamic header and lengths, and the byte sizes it compares
// (dynamic including the header, fixed), each counting the three block type bits.
struct ZlibBlockPlan {
  CodeLengths lengths;
  HeaderBits header;
  uint64_t dynamicBytes = 0, fixedBytes = 0;
};
void planZlibBlock(const SymbolCounts& counts, ZlibBlockPlan& plan);

}  // namespace vxcodec::deflate
