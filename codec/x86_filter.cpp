#include "codec/x86_filter.h"

#include <algorithm>

namespace vxcodec {
namespace {

uint32_t load32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// REX.W mov/lea/cmp/add/sub/xor/test/movsxd with a ModRM of [rip + disp32] and no immediate.
bool ripInstruction(const uint8_t* p) {
  if ((p[0] & 0xF8) != 0x48) return false;
  switch (p[1]) {
    case 0x8B: case 0x8D: case 0x89: case 0x3B: case 0x39: case 0x03: case 0x2B: case 0x33: case 0x85:
    case 0x63:
      return (p[2] & 0xC7) == 0x05;
    default:
      return false;
  }
}

bool nearOperand(uint8_t top) { return top == 0 || top == 0xFF; }

void rewrite(uint8_t* operand, uint32_t next, bool forward) {
  uint32_t v = load32(operand);
  v = (forward ? v + next : v - next) & 0x1FFFFFF;
  if (v & 0x1000000) v |= 0xFE000000;
  store32(operand, v);
}

// Only operands whose top byte is 00 or FF (near targets) are rewritten, and the result keeps that
// form. Decisions read only bytes no rewrite touches: the opcode bytes, and the operand's top byte,
// which is why after a rejected candidate the parse moves on to that byte and not just one further
// (a rewrite starting in between would change the byte that was tested).
void filterSegment(uint8_t* p, size_t n, uint64_t offset, bool x64, bool forward) {
  size_t i = 0;
  while (i + 5 <= n) {
    while (i + 5 <= n && (p[i] & 0xFE) != 0xE8 && !(x64 && (p[i] & 0xF8) == 0x48)) ++i;
    if (i + 5 > n) break;
    if ((p[i] & 0xFE) == 0xE8) {
      if (!nearOperand(p[i + 4])) {
        i += 4;
        continue;
      }
      rewrite(p + i + 1, uint32_t(offset + i + 5), forward);
      i += 5;
    } else if (x64 && i + 7 <= n && ripInstruction(p + i)) {
      if (!nearOperand(p[i + 6])) {
        i += 6;
        continue;
      }
      rewrite(p + i + 3, uint32_t(offset + i + 7), forward);
      i += 7;
    } else {
      ++i;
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
      filterSegment(buf + (from - offset), size_t(segEnd - from), from, map.x64, forward);
      from = segEnd;
    }
  }
}

}  // namespace vxcodec
