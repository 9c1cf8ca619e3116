/*
 * Picks out the byte ranges of executable sections by reading PE or ELF section headers straight
 * from the file bytes. A scanner chosen by the leading magic collects raw ranges and reports
 * whether the machine is 64-bit, in which case they are all dropped. Otherwise they are sorted and
 * merged into the returned map. Malformed headers raise no error: they yield fewer ranges or none.
 */
#include "codec/code_ranges.h"

#include <algorithm>

namespace vxcodec {
namespace {

uint64_t load(const uint8_t* data, uint64_t size, uint64_t at, unsigned bytes) {
  // Comparing by subtraction keeps a huge offset from wrapping past the check; a field outside the
  // file reads as 0.
  if (at > size || bytes > size - at) return 0;
  uint64_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) v |= uint64_t(data[at + i]) << (8 * i);
  return v;
}

void addRange(format::Ranges& out, uint64_t start, uint64_t len, uint64_t size) {
  if (start >= size || len == 0) return;
  // Clamped to the file, so start + size can't overflow when ranges are merged.
  out.push_back({start, std::min(len, size - start)});
}

void scanPe(const uint8_t* d, uint64_t size, format::Ranges& out, bool& x64) {
  uint64_t pe = load(d, size, 0x3C, 4);
  if (load(d, size, pe, 4) != 0x4550) return;
  uint64_t machine = load(d, size, pe + 4, 2);
  if (machine != 0x14C && machine != 0x8664) return;
  x64 = machine == 0x8664;
  uint64_t sections = load(d, size, pe + 6, 2), optional = load(d, size, pe + 20, 2);
  // Signature (4) and COFF header (20) precede the optional header: pe 0x80 with optional 0xE0
  // puts the table at 0x178.
  uint64_t table = pe + 24 + optional;
  for (uint64_t i = 0; i < sections; ++i) {
    uint64_t s = table + 40 * i;
    uint64_t rawSize = load(d, size, s + 16, 4), rawPtr = load(d, size, s + 20, 4);
    uint64_t flags = load(d, size, s + 36, 4);
    if (flags & (0x20 | 0x20000000)) addRange(out, rawPtr, rawSize, size);
  }
}

void scanElf(const uint8_t* d, uint64_t size, format::Ranges& out, bool& x64) {
  // Direct indexing relies on the caller's check for at least 64 bytes.
  bool wide = d[4] == 2;
  if (d[5] != 1) return;
  uint64_t machine = load(d, size, 0x12, 2);
  if (machine != 3 && machine != 62) return;
  x64 = machine == 62;
  uint64_t shoff = wide ? load(d, size, 0x28, 8) : load(d, size, 0x20, 4);
  uint64_t entsize = load(d, size, wide ? 0x3A : 0x2E, 2), count = load(d, size, wide ? 0x3C : 0x30, 2);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t s = shoff + i * entsize;
    uint64_t type = load(d, size, s + 4, 4);
    uint64_t flags = load(d, size, s + 8, wide ? 8 : 4);
    uint64_t offset = wide ? load(d, size, s + 24, 8) : load(d, size, s + 16, 4);
    uint64_t len = wide ? load(d, size, s + 32, 8) : load(d, size, s + 20, 4);
    // Type 8 (SHT_NOBITS) occupies no file bytes, so its offset and length describe no code here.
    if (type != 8 && (flags & 4)) addRange(out, offset, len, size);
  }
}

}  // namespace

format::CodeMap findCodeRanges(const uint8_t* data, uint64_t size) {
  format::Ranges found;
  format::CodeMap map;
  bool x64 = false;
  if (size >= 64 && data[0] == 'M' && data[1] == 'Z') scanPe(data, size, found, x64);
  if (size >= 64 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F')
    scanElf(data, size, found, x64);
  // On x86-64 images the filter costs size: 6 to 10 % larger deltas on a PE32+ and an ELF pair of
  // the benchmark corpus, where it saves 5 % on 32-bit code. Those stay unfiltered.
  if (x64) return {};
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.start < b.start; });
  format::Ranges& merged = map.ranges;
  for (const auto& r : found) {
    // Needs the sort above. Touching ranges join too: {100, 50} and {150, 20} become {100, 70}.
    // Once kMaxRanges is reached, separate ranges are dropped.
    if (!merged.empty() && r.start <= merged.back().start + merged.back().size) {
      uint64_t end = std::max(merged.back().start + merged.back().size, r.start + r.size);
      merged.back().size = end - merged.back().start;
    } else if (merged.size() < format::kMaxRanges) {
      merged.push_back(r);
    }
  }
  return map;
}

}  // namespace vxcodec
