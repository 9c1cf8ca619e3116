#include "codec/x86_filter.h"

#include <algorithm>

#include "codec/little_endian.h"

namespace vxcodec {
namespace {

bool nearOperand(uint8_t top) { return top == 0 || top == 0xFF; }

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
    if ((p[i] & 0xFE) != 0xE8) {
      ++i;
    } else if (!nearOperand(p[i + 4])) {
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
