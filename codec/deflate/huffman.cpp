/*
 * Converts deflate code lengths into codes to write and tables to read, parses dynamic headers,
 * and makes the header zlib would make from a block's symbol counts. Both directions derive codes
 * from the lengths alone, in canonical order: shorter codes first, then by symbol. planZlibBlock
 * builds trees for literals and distances, run-length codes their lengths, builds a third tree for
 * those symbols and writes the header bits. Its tie-breaks and order of steps matter to the bit,
 * because the recipe walker compares the result with a stream's own header.
 */
#include "codec/deflate/huffman.h"

#include <algorithm>
#include <cstring>

namespace vxcodec::deflate {

CodeLengths fixedLengths() {
  CodeLengths c;
  for (unsigned s = 0; s < 288; ++s) c.lit[s] = fixedLitLength(s);
  // 32 distance codes make the fixed code complete; the last two are invalid in a stream.
  for (unsigned s = 0; s < 32; ++s) c.dist[s] = 5;
  c.nlit = 288;
  c.ndist = 32;
  return c;
}

// next[b] starts as the first code of length b, and symbols of that length take consecutive codes
// in symbol order. Lengths {2,1,3,3} give first codes 0, 2 and 6, so the symbols get 10, 0, 110
// and 111 before reversal.
void makeEncoding(const uint8_t* lens, unsigned n, Encoding& out) {
  uint16_t count[16] = {}, next[16] = {};
  for (unsigned s = 0; s < n; ++s) ++count[lens[s]];
  // Unused symbols have length 0; counting them would shift the first code of each length.
  count[0] = 0;
  unsigned code = 0;
  for (unsigned b = 1; b < 16; ++b) {
    code = (code + count[b - 1]) << 1;
    next[b] = uint16_t(code);
  }
  for (unsigned s = 0; s < 288; ++s) {
    out.len[s] = s < n ? lens[s] : 0;
    out.code[s] = 0;
    if (!out.len[s]) continue;
    unsigned c = next[out.len[s]]++, r = 0;
    for (unsigned i = 0; i < out.len[s]; ++i) r |= ((c >> i) & 1) << (out.len[s] - 1 - i);
    out.code[s] = uint16_t(r);
  }
}

bool Decoding::build(const uint8_t* lens, unsigned n, bool allowEmpty) {
  std::memset(count_, 0, sizeof count_);
  for (unsigned s = 0; s < n; ++s) ++count_[lens[s]];
  // With no codes at all symbol_ stays unset; decode() then finds no match at any length and
  // returns -1.
  if (count_[0] == n) return allowEmpty;
  // left counts the codes of the current length still free: lengths {1,2,2} take it from 1 to 1
  // and then to 0, a complete code. Below 0 there are more codes than fit.
  int left = 1;
  for (unsigned b = 1; b < 16; ++b) {
    left = (left << 1) - count_[b];
    if (left < 0) return false;
  }
  // Inflaters accept one incomplete case only: a single code of length 1.
  if (left > 0 && !(allowEmpty && count_[1] == 1 && n - count_[0] == 1)) return false;
  uint16_t offs[16];
  offs[1] = 0;
  for (unsigned b = 1; b < 15; ++b) offs[b + 1] = uint16_t(offs[b] + count_[b]);
  for (unsigned s = 0; s < n; ++s) {
    if (lens[s]) symbol_[offs[lens[s]]++] = uint16_t(s);
  }
  return true;
}

// Grows the code bit by bit; first is the first canonical code of the current length and index its
// place in symbol_. With lengths {2,1,3,3}, bits 1, 1, 0 reach code 6 at length 3, where first is
// 6 and index 2, so symbol_[2] gives symbol 2.
int Decoding::decode(BitReader& in) const {
  int code = 0, first = 0, index = 0;
  for (unsigned b = 1; b < 16; ++b) {
    code |= int(in.bit());
    if (in.overrun) return -1;
    int c = count_[b];
    if (code - c < first) return symbol_[index + (code - first)];
    index += c;
    first = (first + c) << 1;
    code <<= 1;
  }
  return -1;
}

bool readDynamicHeader(BitReader& in, CodeLengths& out) {
  out = CodeLengths();
  out.nlit = in.get(5) + 257;
  out.ndist = in.get(5) + 1;
  unsigned ncl = in.get(4) + 4;
  if (out.nlit > kLitCodes || out.ndist > kDistCodes) return false;
  uint8_t cl[19] = {};
  for (unsigned i = 0; i < ncl; ++i) cl[kCodeLengthOrder[i]] = uint8_t(in.get(3));
  Decoding clCode;
  if (in.overrun || !clCode.build(cl, 19, false)) return false;
  uint8_t lens[316];
  unsigned total = out.nlit + out.ndist;
  // Both alphabets are one sequence here, so a repeat may run from the literal lengths into the
  // distance lengths.
  for (unsigned i = 0; i < total;) {
    int sym = clCode.decode(in);
    if (sym < 0) return false;
    if (sym < 16) {
      lens[i++] = uint8_t(sym);
      continue;
    }
    unsigned rep, value = 0;
    if (sym == 16) {
      if (i == 0) return false;
      value = lens[i - 1];
      rep = 3 + in.get(2);
    } else if (sym == 17) {
      rep = 3 + in.get(3);
    } else {
      rep = 11 + in.get(7);
    }
    if (in.overrun || i + rep > total) return false;
    while (rep--) lens[i++] = uint8_t(value);
  }
  if (in.overrun) return false;
  std::memcpy(out.lit, lens, out.nlit);
  std::memcpy(out.dist, lens + out.nlit, out.ndist);
  return out.lit[kEndOfBlock] != 0;
}

namespace {

// zlib's tree construction: a heap ordered by count, then by subtree depth; lengths capped at
// maxBits by its overflow repair; the cost in bits with this code and with the fixed one.
struct TreeBuilder {
  static constexpr unsigned kHeapSize = 2 * kLitCodes + 1;
  uint32_t freq[kHeapSize];
  uint16_t dad[kHeapSize];
  uint8_t len[kHeapSize];
  uint8_t depth[kHeapSize];
  unsigned heap[kHeapSize];
  // heap[1..heapLen] is the heap proper; from heapMax up, the same array collects the removed
  // nodes, the most frequent lowest. Leaves are symbols, inner nodes are numbered from elems.
  unsigned heapLen = 0, heapMax = 0;

  bool smaller(unsigned n, unsigned m) const {
    // On equal counts the shallower subtree wins; another tie-break could give other lengths and a
    // header that no longer matches.
    return freq[n] < freq[m] || (freq[n] == freq[m] && depth[n] <= depth[m]);
  }
  void down(unsigned k) {
    unsigned v = heap[k];
    for (unsigned j = k << 1; j <= heapLen; j <<= 1) {
      if (j < heapLen && smaller(heap[j + 1], heap[j])) ++j;
      if (smaller(v, heap[j])) break;
      heap[k] = heap[j];
      k = j;
    }
    heap[k] = v;
  }

  // Returns the largest symbol with a code; lengths of symbols 0..elems-1 go to `out`.
  int build(const uint32_t* counts, unsigned elems, unsigned maxBits, const uint8_t* fixedLens, const uint8_t* extra,
            unsigned extraBase, uint64_t& optBits, uint64_t& fixedBits, uint8_t* out) {
    heapLen = 0;
    heapMax = kHeapSize;
    int maxCode = -1;
    for (unsigned n = 0; n < elems; ++n) {
      freq[n] = counts[n];
      len[n] = 0;
      if (counts[n]) {
        heap[++heapLen] = unsigned(maxCode = int(n));
        depth[n] = 0;
      }
    }
    // At least two codes, so every symbol gets at least one bit.
    while (heapLen < 2) {
      // The counts do not hold these forced codes, so their cost is taken off here and the length
      // pass adds it back. The unsigned totals may wrap below zero in between. A block without
      // matches gets distance codes 0 and 1 this way.
      unsigned node = heap[++heapLen] = maxCode < 2 ? unsigned(++maxCode) : 0;
      freq[node] = 1;
      depth[node] = 0;
      --optBits;
      if (fixedLens) fixedBits -= fixedLens[node];
    }
    for (unsigned n = heapLen / 2; n >= 1; --n) down(n);
    unsigned node = elems;
    do {
      unsigned n = heap[1];
      heap[1] = heap[heapLen--];
      down(1);
      unsigned m = heap[1];
      heap[--heapMax] = n;
      heap[--heapMax] = m;
      freq[node] = freq[n] + freq[m];
      depth[node] = uint8_t(std::max(depth[n], depth[m]) + 1);
      dad[n] = dad[m] = uint16_t(node);
      heap[1] = node++;
      down(1);
    } while (heapLen >= 2);
    heap[--heapMax] = heap[1];

    uint16_t blCount[16] = {};
    len[heap[heapMax]] = 0;
    int overflow = 0;
    unsigned h;
    // Parents were stored after their children, so going up from heapMax each node finds its
    // parent's length already set.
    for (h = heapMax + 1; h < kHeapSize; ++h) {
      unsigned n = heap[h];
      unsigned bits = len[dad[n]] + 1u;
      if (bits > maxBits) bits = maxBits, ++overflow;
      len[n] = uint8_t(bits);
      if (int(n) > maxCode) continue;
      ++blCount[bits];
      unsigned xbits = n >= extraBase ? extra[n - extraBase] : 0;
      optBits += uint64_t(freq[n]) * (bits + xbits);
      if (fixedLens) fixedBits += uint64_t(freq[n]) * (fixedLens[n] + xbits);
    }
    if (overflow) {
      // Each pass moves one leaf from a shorter length down a level, where it becomes the brother
      // of an overflowing one; that settles two overflowing nodes.
      do {
        unsigned bits = maxBits - 1;
        while (blCount[bits] == 0) --bits;
        --blCount[bits];
        blCount[bits + 1] += 2;
        --blCount[maxBits];
        overflow -= 2;
      } while (overflow > 0);
      // Only the counts per length are right now. Lengths are handed out again from the end of the
      // array, where the rarest nodes are, so these get the longest codes.
      h = kHeapSize;
      for (unsigned bits = maxBits; bits != 0; --bits) {
        for (unsigned n = blCount[bits]; n != 0;) {
          unsigned m = heap[--h];
          if (int(m) > maxCode) continue;
          if (len[m] != bits) {
            optBits += (uint64_t(bits) - len[m]) * freq[m];
            len[m] = uint8_t(bits);
          }
          --n;
        }
      }
    }
    for (unsigned n = 0; n < elems; ++n) out[n] = len[n];
    return maxCode;
  }
};

// zlib's run-length coding of code lengths: runs of one alphabet only, repeat codes where they
// save, with the limits it uses after zero and nonzero runs. Calls emit(symbol, extraValue).
template <class Emit>
void scanLengths(const uint8_t* lens, int maxCode, Emit emit) {
  // Eight lengths of 5 come out as 5, then 16 with extra value 3 (six repeats), then 5 again,
  // because the first run is cut at seven.
  int prev = -1, next = lens[0], count = 0, maxCount = 7, minCount = 4;
  if (next == 0) maxCount = 138, minCount = 3;
  for (int n = 0; n <= maxCode; ++n) {
    int cur = next;
    next = n + 1 <= maxCode ? lens[n + 1] : -1;
    if (++count < maxCount && cur == next) continue;
    if (count < minCount) {
      while (count--) emit(unsigned(cur), 0u);
    } else if (cur != 0) {
      if (cur != prev) emit(unsigned(cur), 0u), --count;
      emit(16u, unsigned(count - 3));
    } else if (count <= 10) {
      emit(17u, unsigned(count - 3));
    } else {
      emit(18u, unsigned(count - 11));
    }
    count = 0;
    prev = cur;
    if (next == 0) {
      maxCount = 138, minCount = 3;
    } else if (cur == next) {
      maxCount = 6, minCount = 3;
    } else {
      maxCount = 7, minCount = 4;
    }
  }
}

}  // namespace

void planZlibBlock(const SymbolCounts& counts, ZlibBlockPlan& plan) {
  static const CodeLengths fixed = fixedLengths();
  static const uint8_t fixedDist[kDistCodes] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                                                5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  TreeBuilder tb;
  uint64_t opt = 0, fix = 0;
  CodeLengths& L = plan.lengths;
  L = CodeLengths();
  int litMax = tb.build(counts.lit, kLitCodes, 15, fixed.lit, kLengthExtra, 257, opt, fix, L.lit);
  int distMax = tb.build(counts.dist, kDistCodes, 15, fixedDist, kDistExtra, 0, opt, fix, L.dist);
  // Needs a nonzero count for the end of block, which the walker sets: it keeps nlit at 257 or
  // more, so nlit - 257 does not wrap below.
  L.nlit = unsigned(litMax + 1);
  L.ndist = unsigned(distMax + 1);

  uint32_t clFreq[kCodeLengthCodes] = {};
  auto count = [&](unsigned sym, unsigned) { ++clFreq[sym]; };
  scanLengths(L.lit, litMax, count);
  scanLengths(L.dist, distMax, count);
  uint8_t clLens[kCodeLengthCodes];
  tb.build(clFreq, kCodeLengthCodes, 7, nullptr, kCodeLengthExtra, 0, opt, fix, clLens);
  int maxIndex = 18;
  while (maxIndex >= 3 && clLens[kCodeLengthOrder[maxIndex]] == 0) --maxIndex;
  opt += 3 * (uint64_t(maxIndex) + 1) + 5 + 5 + 4;
  // Adds the three type bits and rounds up to bytes: a block with nothing but its 7-bit end code
  // takes 10 bits in the fixed code, so 2 bytes.
  plan.dynamicBytes = (opt + 3 + 7) >> 3;
  plan.fixedBytes = (fix + 3 + 7) >> 3;

  HeaderBits& h = plan.header;
  h = HeaderBits();
  h.put(L.nlit - 257, 5);
  h.put(L.ndist - 1, 5);
  h.put(unsigned(maxIndex + 1 - 4), 4);
  for (int i = 0; i <= maxIndex; ++i) h.put(clLens[kCodeLengthOrder[i]], 3);
  Encoding clCode;
  makeEncoding(clLens, kCodeLengthCodes, clCode);
  auto send = [&](unsigned sym, unsigned extraValue) {
    h.put(clCode.code[sym], clCode.len[sym]);
    if (sym >= 16) h.put(extraValue, kCodeLengthExtra[sym]);
  };
  // Repeats the scan that filled clFreq, so each symbol sent has a code.
  scanLengths(L.lit, litMax, send);
  scanLengths(L.dist, distMax, send);
}

}  // namespace vxcodec::deflate
