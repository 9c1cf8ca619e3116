#include "codec/x86_filter.h"

#include <algorithm>

namespace vxcodec {
namespace {

uint32_t load32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Only operands whose top byte is 00 or FF (near targets) are rewritten, and the result keeps that
// form. Decisions read only bytes no rewrite touches: after a rejected E8/E9 the next three bytes
// are passed over, because a rewrite starting there would change the byte that was tested.
void filterSegment(uint8_t* p, size_t n, uint64_t offset, bool forward) {
  size_t i = 0;
  while (i + 5 <= n) {
    if ((p[i] & 0xFE) != 0xE8) {
      ++i;
      continue;
    }
    if (p[i + 4] != 0 && p[i + 4] != 0xFF) {
      i += 4;
      continue;
    }
    uint32_t next = uint32_t(offset + i + 5);
    uint32_t v = load32(p + i + 1);
    v = (forward ? v + next : v - next) & 0x1FFFFFF;
    if (v & 0x1000000) v |= 0xFE000000;
    store32(p + i + 1, v);
    i += 5;
  }
}

}  // namespace

void filterSpan(uint8_t* buf, uint64_t offset, size_t n, const format::Ranges& ranges, bool forward) {
  uint64_t end = offset + n;
  for (const auto& r : ranges) {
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
