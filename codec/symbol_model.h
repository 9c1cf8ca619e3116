// The symbols of a coded chunk and their adaptive models, written once for both directions:
// `C` is RangeEncoder or RangeDecoder (see range_coder.h).
//
// At each new position: a literal, a match (from old, by offset relative to where the last old copy
// would continue; or from earlier new content, by distance), or a repeat of one of the last four
// match distances. Distances are "virtual": old content sits just before the new content.
#pragma once
#include <cstdint>
#include <cstring>

#include "codec/delta.h"
#include "codec/format.h"
#include "codec/range_coder.h"

namespace vxcodec {

enum Kind : unsigned { kLiteral, kOldMatch, kNewMatch, kShortRep, kRep0, kRep1, kRep2, kRep3, kDiffRun };

constexpr uint64_t kMinMatch = 2;

inline unsigned bitLength(uint64_t v) {
  unsigned n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

template <class C>
void codeDirect(C& c, uint64_t& v, unsigned n) {
  uint64_t high = v >> 32 & 0xFFFFFFFFu, low = v & 0xFFFFFFFFu;
  if (n > 32) c.direct(high, int(n - 32));
  c.direct(low, int(n > 32 ? 32 : n));
  v = n > 32 ? (high << 32 | low) : low;
}

// Loops over bits work on a copy of the coder, which the compiler keeps in registers.
template <unsigned Bits>
struct BitTree {
  Prob p[1u << Bits];
  template <class C>
  void code(C& c, unsigned& sym) {
    c.tree(p, Bits, sym);
  }
  // Least significant bit first, over the low n <= Bits bits.
  template <class C>
  void codeReverse(C& c, unsigned& sym, unsigned n = Bits) {
    C coder = c;
    unsigned m = 1, out = 0;
    for (unsigned i = 0; i < n; ++i) {
      unsigned b = (sym >> i) & 1;
      coder.bit(p[m], b);
      m = (m << 1) | b;
      out |= b << i;
    }
    c = coder;
    sym = out;
  }
};

constexpr unsigned kPosStates = 4;

// Lengths minus the minimum: 0..7, 8..15, 16..270 by trees; beyond, a bit count and the bits.
struct LengthModel {
  Prob choice[kPosStates], choice2[kPosStates];
  BitTree<3> low[kPosStates], mid[kPosStates];
  BitTree<8> high;
  BitTree<5> escapeBits;

  template <class C>
  void code(C& c, uint64_t& v, unsigned ps) {
    unsigned b = v >= 8;
    c.bit(choice[ps], b);
    if (!b) {
      unsigned s = unsigned(v);
      low[ps].code(c, s);
      v = s;
      return;
    }
    b = v >= 16;
    c.bit(choice2[ps], b);
    if (!b) {
      unsigned s = unsigned(v - 8);
      mid[ps].code(c, s);
      v = 8 + s;
      return;
    }
    unsigned s = v >= 16 + 255 ? 255 : unsigned(v - 16);
    high.code(c, s);
    if (s < 255) {
      v = 16 + s;
      return;
    }
    uint64_t x = v - 270;  // >= 1
    unsigned n = bitLength(x) - 1;
    escapeBits.code(c, n);
    uint64_t rest = x & ((uint64_t(1) << n) - 1);
    codeDirect(c, rest, n);
    v = 270 + ((uint64_t(1) << n) | rest);
  }
};

// Unsigned values up to 2^63: a slot (bit length and the next bit), then the bits below.
struct DistanceModel {
  static constexpr unsigned kSlots = 128, kTreeSlots = 14, kAlignBits = 4;
  BitTree<7> slot[4];
  BitTree<6> low[kTreeSlots];
  BitTree<kAlignBits> align;

  template <class C>
  void code(C& c, uint64_t& v, unsigned ctx) {
    unsigned s;
    if (v < 4) {
      s = unsigned(v);
    } else {
      unsigned k = bitLength(v) - 1;
      s = 2 * k + unsigned((v >> (k - 1)) & 1);
    }
    slot[ctx].code(c, s);
    if (s < 4) {
      v = s;
      return;
    }
    unsigned n = (s >> 1) - 1;
    uint64_t base = uint64_t(2 | (s & 1)) << n;
    uint64_t rest = v - base;
    if (s < kTreeSlots) {
      unsigned r = unsigned(rest);
      low[s].codeReverse(c, r, n);
      rest = r;
    } else {
      uint64_t high = rest >> kAlignBits;
      codeDirect(c, high, n - kAlignBits);
      unsigned a = unsigned(rest & ((1u << kAlignBits) - 1));
      align.codeReverse(c, a);
      rest = high << kAlignBits | a;
    }
    v = base + rest;
  }
};

// Literal bytes, in the context of the previous byte's top bits.
struct LiteralModel {
  static constexpr unsigned kContexts = 8;
  Prob plain[kContexts][256];

  template <class C>
  void codePlain(C& c, unsigned& byte, unsigned ctx) {
    c.tree(plain[ctx], 8, byte);
  }
};

constexpr unsigned kStates = 16;

// Inside a difference run, once kQuietAfter bytes in a row matched their prediction, one flag tells
// whether the next kQuietBlock bytes all do: long unchanged stretches cost a copy, not a decision
// per byte. After a "no", bytes are flagged one by one up to the next difference. kQuietAfter > 3:
// a block never covers the bytes that finish a field being learnt.
constexpr unsigned kQuietAfter = 16, kQuietBlock = 128;
static_assert(kQuietAfter > 3, "a quiet block must not cover a field being learnt");

inline unsigned kindClass(unsigned kind) {
  return kind == kLiteral ? 0 : kind <= kNewMatch ? 1 : kind == kShortRep || kind == kDiffRun ? 3 : 2;
}

// Everything both sides track besides the models.
struct CoderState {
  unsigned state = 0;  // classes of the last two symbols
  uint64_t reps[4] = {0, 0, 0, 0};
  int64_t oldShift = 0;                // old position minus new position of the last copy from old
  uint8_t lastDiff = 0;                // last nonzero difference of a literal from its prediction
  uint8_t runDiffs[4] = {0, 0, 0, 0};  // most recent first, inside difference runs
  unsigned runSince = 0;               // bytes of difference runs since their last difference

  bool afterMatch() const { return (state & 3) != 0; }
  void advance(unsigned kind) { state = ((state << 2) | kindClass(kind)) & (kStates - 1); }
  void pushRep(uint64_t d) {
    reps[3] = reps[2];
    reps[2] = reps[1];
    reps[1] = reps[0];
    reps[0] = d;
  }
  void useRep(unsigned k) {
    uint64_t d = reps[k];
    for (unsigned j = k; j > 0; --j) reps[j] = reps[j - 1];
    reps[0] = d;
  }
};

// Where a virtual distance points from new position pos: old content, earlier new, or nowhere.
struct Source {
  bool valid;
  bool inOld;
  uint64_t at;
};

inline Source locate(uint64_t dist, uint64_t pos, uint64_t oldSize) {
  if (dist == 0 || dist > oldSize + pos) return {false, false, 0};
  if (dist <= pos) return {dist <= format::kHistory, false, pos - dist};
  return {true, true, oldSize + pos - dist};
}

inline uint64_t zigzag(int64_t v) { return v >= 0 ? uint64_t(v) << 1 : ((uint64_t(-(v + 1))) << 1) | 1; }
inline int64_t unzigzag(uint64_t u) { return (u & 1) ? -int64_t(u >> 1) - 1 : int64_t(u >> 1); }

struct SymbolModel {
  Prob isMatch[kStates][kPosStates];
  Prob isRep[kStates], isOld[kStates], isRep0[kStates], isRep0Long[kStates][kPosStates];
  Prob isRep1[kStates], isRep2[kStates], isDiffRun[kStates];
  Prob sameDiff[kPosStates];
  LiteralModel literal;
  BitTree<8> diffTree;
  LengthModel matchLength, repLength, diffRunLength;
  // Inside a difference run: whether each byte differs from its prediction, in the context of the
  // predicted byte, the top bits of the byte before and how far back the last difference was;
  // then the difference. Laid out so that the byte before and the prediction, read as one
  // little-endian 16-bit word, give the slot in a row by one shift (changedSlot).
  Prob changed[4][256 * 16];
  Prob recentHit[4];
  BitTree<2> recentIndex[4];
  BitTree<8> runDiff[2];
  Prob quiet[8];
  Prob refHit[2];
  BitTree<2> refBack;
  Prob refMode[4];
  DistanceModel oldOffset, newDistance;

  SymbolModel() { reset(); }
  void reset() {
    // Every member is an array of probabilities.
    Prob* p = reinterpret_cast<Prob*>(this);
    for (size_t i = 0; i < sizeof(*this) / sizeof(Prob); ++i) p[i] = kProbHalf;
  }

  template <class C>
  void codeKind(C& c, unsigned& kind, unsigned st, unsigned ps) {
    unsigned b = kind != kLiteral;
    c.bit(isMatch[st][ps], b);
    if (!b) {
      kind = kLiteral;
      return;
    }
    b = kind >= kShortRep;
    c.bit(isRep[st], b);
    if (!b) {
      b = kind == kOldMatch;
      c.bit(isOld[st], b);
      kind = b ? kOldMatch : kNewMatch;
      return;
    }
    b = kind <= kRep0 || kind == kDiffRun;
    c.bit(isRep0[st], b);
    if (b) {
      b = kind != kShortRep;
      c.bit(isRep0Long[st][ps], b);
      if (!b) {
        kind = kShortRep;
        return;
      }
      b = kind == kDiffRun;
      c.bit(isDiffRun[st], b);
      kind = b ? kDiffRun : kRep0;
      return;
    }
    b = kind == kRep1;
    c.bit(isRep1[st], b);
    if (b) {
      kind = kRep1;
      return;
    }
    b = kind == kRep2;
    c.bit(isRep2[st], b);
    kind = b ? kRep2 : kRep3;
  }

  template <class C>
  void codeLiteral(C& c, unsigned& byte, unsigned prev, unsigned predicted, unsigned ps, CoderState& s) {
    unsigned ctx = prev >> 5;
    if (!s.afterMatch()) {
      literal.codePlain(c, byte, ctx);
      return;
    }
    unsigned same = 0;
    if (s.lastDiff != 0) {
      same = byte == uint8_t(predicted + s.lastDiff);
      c.bit(sameDiff[ps], same);
    }
    if (same) {
      byte = uint8_t(predicted + s.lastDiff);
    } else {
      unsigned d = uint8_t(byte - predicted);
      diffTree.code(c, d);
      byte = uint8_t(predicted + d);
    }
    if (byte != predicted) s.lastDiff = uint8_t(byte - predicted);
  }

  // Whether a byte of a difference run differs from its prediction, after `prev`; `since` counts
  // bytes since the last difference.
  Prob& changedProb(unsigned predicted, unsigned prev, unsigned since) {
    return changed[since < 3 ? since : 3][predicted << 4 | prev >> 4];
  }
  static unsigned changedSlot(unsigned prevAndPredicted) { return prevAndPredicted >> 4; }
  template <class C>
  void codeRunChanged(C& c, unsigned& differs, unsigned predicted, unsigned prev, unsigned since) {
    c.bit(changedProb(predicted, prev, since), differs);
  }

  // Whether the next kQuietBlock bytes of a run all match their prediction, `since` >= kQuietAfter.
  template <class C>
  void codeQuiet(C& c, unsigned& all, unsigned since) {
    unsigned ctx = bitLength(since / kQuietAfter) - 1;
    c.bit(quiet[ctx < 7 ? ctx : 7], all);
  }

  // Whether a differing byte begins a reference the table predicts, and which: the field's start
  // up to 3 bytes back, and its mode.
  template <class C>
  void codeReference(C& c, unsigned& hit, unsigned& back, unsigned& mode, unsigned since) {
    unsigned ctx = since == 0 ? 0 : 1;
    c.bit(refHit[ctx], hit);
    if (!hit) return;
    refBack.code(c, back);
    c.bit(refMode[back], mode);
  }

  // The difference of a byte that differs, as one of the four most recent ones or in full.
  template <class C>
  void codeRunDifference(C& c, unsigned& byte, unsigned predicted, unsigned& since, uint8_t* recent) {
    unsigned ctx = since < 3 ? since : 3;
    uint8_t d = uint8_t(byte - predicted);
    unsigned index = 0;
    while (index < 4 && recent[index] != d) ++index;
    unsigned hit = index < 4;
    c.bit(recentHit[ctx], hit);
    if (hit) {
      recentIndex[ctx].code(c, index);
      d = recent[index];
    } else {
      unsigned full = d;
      runDiff[since == 0].code(c, full);
      d = uint8_t(full);
      index = 3;
    }
    for (; index > 0; --index) recent[index] = recent[index - 1];
    recent[0] = d;
    byte = uint8_t(predicted + d);
    since = 0;
  }

  static unsigned lengthContext(uint64_t len) { return len - kMinMatch < 3 ? unsigned(len - kMinMatch) : 3; }
};

}  // namespace vxcodec
