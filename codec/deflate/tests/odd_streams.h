// Deflate streams made by hand with choices no zlib level makes: a stored block with set padding
// bits, matches at the farthest distance, a dynamic header that spells every length out, set bits
// after the final block.
#pragma once
#include <algorithm>

#include "codec/deflate/bits.h"
#include "codec/deflate/huffman.h"
#include "codec/deflate/stream_parser.h"
#include "codec/memory_streams.h"
#include "codec/tests/test_data.h"

namespace vxcodec::deflate::test {

using vxcodec::test::Bytes;

inline void putToken(BitWriter& w, const Encoding& lit, const Encoding& dist, unsigned len, unsigned d, uint8_t byte) {
  if (len == 0) {
    w.put(lit.code[byte], lit.len[byte]);
    return;
  }
  unsigned li = lengthIndex(len), di = distIndex(d);
  w.put(lit.code[257 + li], lit.len[257 + li]);
  w.put(len - kLengthBase[li], kLengthExtra[li]);
  w.put(dist.code[di], dist.len[di]);
  w.put(d - kDistBase[di], kDistExtra[di]);
}

// raw must be longer than 3000 bytes.
inline Bytes oddStream(const Bytes& raw) {
  MemoryOutput out;
  BitWriter w(out);
  // Stored, not final, padding bits set.
  const size_t storedEnd = 1000;
  w.put(0, 3);
  w.put(0x1F, w.padding());
  w.put(storedEnd, 16);
  w.put(~storedEnd & 0xFFFF, 16);
  w.bytes(raw.data(), storedEnd);
  // Fixed: the farthest match of up to 10 bytes, where there is one.
  const size_t fixedEnd = raw.size() / 2;
  CodeLengths fixed = fixedLengths();
  Encoding lit, dist;
  makeEncoding(fixed.lit, fixed.nlit, lit);
  makeEncoding(fixed.dist, fixed.ndist, dist);
  w.put(1 << 1, 3);
  for (size_t at = storedEnd; at < fixedEnd;) {
    unsigned bestLen = 0, bestDist = 0;
    size_t most = std::min<size_t>(10, fixedEnd - at);
    for (size_t d = std::min<size_t>(at, kMaxDistance); d >= 1 && bestLen == 0; --d) {
      unsigned n = 0;
      while (n < most && raw[at - d + n] == raw[at + n]) ++n;
      if (n >= kMinMatch) bestLen = n, bestDist = unsigned(d);
    }
    putToken(w, lit, dist, bestLen, bestDist, raw[at]);
    at += bestLen ? bestLen : 1;
  }
  w.put(lit.code[kEndOfBlock], lit.len[kEndOfBlock]);
  // Dynamic and final: literals only; every code length sent on its own, no repeat codes.
  CodeLengths lens;
  lens.nlit = 258;
  lens.ndist = 1;
  for (unsigned s = 0; s < 258; ++s) lens.lit[s] = s < 254 ? 8 : 9;
  w.put(1 | kDynamic << 1, 3);
  w.put(lens.nlit - 257, 5);
  w.put(lens.ndist - 1, 5);
  w.put(7 - 4, 4);  // code length code lengths up to the one for 9
  uint8_t cl[19] = {};
  cl[0] = 1, cl[8] = 2, cl[9] = 2;
  for (unsigned i = 0; i < 7; ++i) w.put(cl[kCodeLengthOrder[i]], 3);
  Encoding clCode;
  makeEncoding(cl, 19, clCode);
  for (unsigned s = 0; s < lens.nlit; ++s) w.put(clCode.code[lens.lit[s]], clCode.len[lens.lit[s]]);
  w.put(clCode.code[0], clCode.len[0]);
  makeEncoding(lens.lit, lens.nlit, lit);
  for (size_t at = fixedEnd; at < raw.size(); ++at) w.put(lit.code[raw[at]], lit.len[raw[at]]);
  w.put(lit.code[kEndOfBlock], lit.len[kEndOfBlock]);
  w.put(0x7F, w.padding());
  w.flush();
  return out.bytes;
}

}  // namespace vxcodec::deflate::test
