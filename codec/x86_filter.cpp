#include "codec/x86_filter.h"

#include <algorithm>

#include "codec/little_endian.h"

namespace vxcodec {
namespace {

bool nearOperand(uint8_t top) { return top == 0 || top == 0xFF; }

// The high bit of each of the eight bytes that is E8 or E9, exact up to the first such byte (the
// lowest set bit marks it): with bit 0 cleared and E8 xored away such a byte is zero, and the
// borrow test finds zero bytes.
uint64_t callOrJumpBytes(uint64_t bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  uint64_t x = (bytes & ~kOnes) ^ (kOnes * 0xE8);
  return (x - kOnes) & ~x & kHighs;
}

void rewrite(uint8_t* operand, uint32_t next, bool forward) {
  uint32_t v = loadLe32(operand);
  v = (forward ? v + next : v - next) & 0x1FFFFFF;
  if (v & 0x1000000) v |= 0xFE000000;
  storeLe32(operand, v);
}

// Only operands whose top byte is 00 or FF (near targets) are rewritten, and the result keeps that
// form. Decisions read only bytes no rewrite touches: opcode bytes, and the operand's top byte,
// which is why after a rejected candidate the parse moves on to that byte and not just one further
// (a rewrite starting in between would change the byte that was tested).
void filterSegment(uint8_t* p, size_t n, uint64_t offset, bool forward) {
  size_t i = 0;
  while (i + 5 <= n) {
    // Eight bytes at a time up to the next E8 or E9, where they are available.
    if (i + 8 <= n) {
      uint64_t found = callOrJumpBytes(loadLe64(p + i));
      if (found == 0) {
        i += 8;
        continue;
      }
      i += size_t(__builtin_ctzll(found)) / 8;
      if (i + 5 > n) break;
    } else if ((p[i] & 0xFE) != 0xE8) {
      ++i;
      continue;
    }
    if (!nearOperand(p[i + 4])) {
      i += 4;
    } else {
      rewrite(p + i + 1, uint32_t(offset + i + 5), forward);
      i += 5;
    }
  }
}

}  // namespace

void filterSpan(uint8_t* buf, uint64_t offset, size_t n, const format::CodeMap& map, bool forward) {
  uint64_t end = offset + n;
  for (const auto& r : map.ranges) {
    uint64_t from = std::max(offset, r.start), to = std::min(end, r.start + r.size);
    while (from < to) {
      uint64_t blockEnd = (from / kFilterBlock + 1) * kFilterBlock;
      uint64_t segEnd = std::min(to, blockEnd);
      filterSegment(buf + (from - offset), size_t(segEnd - from), from, forward);
      from = segEnd;
    }
  }
}

}  // namespace vxcodec
