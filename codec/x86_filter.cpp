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

// mov/lea/cmp/add/sub/xor/test with a ModRM byte; [rip + disp32] when ModRM is 00 xxx 101.
constexpr bool ripOpcode(uint8_t op) {
  return op == 0x8B || op == 0x8D || op == 0x89 || op == 0x3B || op == 0x39 || op == 0x03 || op == 0x2B || op == 0x33 ||
         op == 0x85;
}

// Bytes that may start a rewritten instruction: bit 0 on x86, bit 1 on x86-64.
struct StartTable {
  uint8_t bits[256];
  constexpr StartTable() : bits() {
    for (unsigned b = 0; b < 256; ++b) {
      bool call = (b & 0xFE) == 0xE8;
      bool wide = call || (b & 0xF8) == 0x48 || ripOpcode(uint8_t(b)) || b == 0xFF;
      bits[b] = uint8_t((call ? 1 : 0) | (wide ? 2 : 0));
    }
  }
};
constexpr StartTable kStarts;

// Where a rel32 operand starts in an instruction at p (3 bytes readable), or 0: call/jmp rel32
// and, on x86-64, RIP-relative operands of common instructions without an immediate. (Jcc rel32
// stays relative: its targets move with the function around it.)
size_t operandAt(const uint8_t* p, bool x64) {
  if ((p[0] & 0xFE) == 0xE8) return 1;
  if (!x64) return 0;
  if ((p[0] & 0xF8) == 0x48 && (ripOpcode(p[1]) || p[1] == 0x63) && (p[2] & 0xC7) == 0x05) return 3;
  if (ripOpcode(p[0]) && (p[1] & 0xC7) == 0x05) return 2;
  if (p[0] == 0xFF && (p[1] == 0x15 || p[1] == 0x25)) return 2;
  return 0;
}

// Only operands whose top byte is 00 or FF (near targets) are rewritten, and the result keeps that
// form. Decisions read only bytes no rewrite touches: opcode bytes, and the operand's top byte,
// which is why after a rejected candidate the parse moves on to that byte and not just one further
// (a rewrite starting in between would change the byte that was tested). No form tests a byte
// behind a possible E8/E9, the only rewrite whose operand starts right after its first byte.
void filterSegment(uint8_t* p, size_t n, uint64_t offset, bool x64, bool forward) {
  const unsigned mode = x64 ? 2 : 1;
  size_t i = 0;
  while (i + 3 <= n) {
    if (!(kStarts.bits[p[i]] & mode)) {
      ++i;
      continue;
    }
    size_t at = operandAt(p + i, x64);
    if (at == 0 || i + at + 4 > n) {
      ++i;
    } else if (!nearOperand(p[i + at + 3])) {
      i += at + 3;
    } else {
      rewrite(p + i + at, uint32_t(offset + i + at + 4), forward);
      i += at + 4;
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
