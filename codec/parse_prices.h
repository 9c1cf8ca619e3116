// Bit prices from the symbol models, for the parser: two stand-ins for the range coder with its
// `bit`/`tree`/`direct` interface that write nothing. One adds up what the decisions would cost,
// the other only adapts the probabilities as coding would, so a copy of the models can learn.
#pragma once
#include <cstdint>

#include "codec/range_coder.h"
#include "codec/symbol_model.h"

namespace vxcodec {

constexpr unsigned kPriceShift = 4;  // prices are in sixteenths of a bit

// -log2(p / 2^kProbBits) for every probability, in integers so that every platform parses alike.
struct PriceTable {
  uint32_t of[1u << kProbBits];
  PriceTable() {
    for (uint32_t p = 1; p < (1u << kProbBits); ++p) {
      // log2(p) = e + log2(m): the mantissa's bits come from squaring it, one more than kept, to round.
      unsigned e = bitLength(p) - 1;
      uint64_t m = uint64_t(p) << (16 - e);
      uint32_t frac = 0;
      for (unsigned i = 0; i <= kPriceShift; ++i) {
        m = m * m >> 16;
        frac <<= 1;
        if (m >= (uint64_t(1) << 17)) {
          m >>= 1;
          frac |= 1;
        }
      }
      uint32_t log = ((e << (kPriceShift + 1) | frac) + 1) >> 1;
      of[p] = (uint32_t(kProbBits) << kPriceShift) - log;
    }
    of[0] = of[1];
  }
};

inline const uint32_t* bitPrices() {
  static const PriceTable table;
  return table.of;
}

class PriceCounter {
 public:
  uint32_t price = 0;
  void bit(const Prob& p, unsigned& b) { price += prices_[b ? (1u << kProbBits) - p : p]; }
  void tree(const Prob* probs, unsigned bits, unsigned& sym) {
    unsigned m = 1;
    for (unsigned i = bits; i-- > 0;) {
      unsigned b = (sym >> i) & 1;
      bit(probs[m], b);
      m = (m << 1) | b;
    }
  }
  void direct(uint64_t&, int n) { price += uint32_t(n) << kPriceShift; }

 private:
  const uint32_t* prices_ = bitPrices();
};

// Adapts as RangeEncoder::bit does.
struct ModelTrainer {
  void bit(Prob& p, unsigned& b) {
    if (b)
      p = Prob(p - (p >> kAdaptShift));
    else
      p = Prob(p + (((1u << kProbBits) - p) >> kAdaptShift));
  }
  void tree(Prob* probs, unsigned bits, unsigned& sym) {
    unsigned m = 1;
    for (unsigned i = bits; i-- > 0;) {
      unsigned b = (sym >> i) & 1;
      bit(probs[m], b);
      m = (m << 1) | b;
    }
  }
  void direct(uint64_t&, int) {}
};

// Prices of every length below kLengths under one length model, refreshed now and then.
struct LengthPrices {
  static constexpr unsigned kLengths = 512;
  uint32_t of[kPosStates][kLengths];
  void refresh(LengthModel& model) {
    for (unsigned ps = 0; ps < kPosStates; ++ps)
      for (unsigned len = kMinMatch; len < kLengths; ++len) {
        PriceCounter pc;
        uint64_t v = len - kMinMatch;
        model.code(pc, v, ps);
        of[ps][len] = pc.price;
      }
  }
};

// Prices of values under one distance model: small ones whole, larger ones by slot, the direct
// bits and the aligned low bits. Refreshed with the length prices.
struct DistancePrices {
  static constexpr unsigned kWhole = 128;  // the values of the tree-coded slots
  uint32_t whole[4][kWhole];
  uint32_t slot[4][DistanceModel::kSlots];
  uint32_t align[1u << DistanceModel::kAlignBits];
  void refresh(DistanceModel& model) {
    for (unsigned ctx = 0; ctx < 4; ++ctx) {
      for (unsigned s = 0; s < DistanceModel::kSlots; ++s) {
        PriceCounter pc;
        unsigned x = s;
        model.slot[ctx].code(pc, x);
        slot[ctx][s] = pc.price;
      }
      for (unsigned v = 0; v < kWhole; ++v) {
        PriceCounter pc;
        uint64_t x = v;
        model.code(pc, x, ctx);
        whole[ctx][v] = pc.price;
      }
    }
    for (unsigned a = 0; a < (1u << DistanceModel::kAlignBits); ++a) {
      PriceCounter pc;
      unsigned x = a;
      model.align.codeReverse(pc, x);
      align[a] = pc.price;
    }
  }
  uint32_t of(uint64_t v, unsigned ctx) const {
    if (v < kWhole) return whole[ctx][v];
    unsigned k = bitLength(v) - 1;
    unsigned s = 2 * k + unsigned((v >> (k - 1)) & 1);
    unsigned direct = (s >> 1) - 1 - DistanceModel::kAlignBits;
    return slot[ctx][s] + (direct << kPriceShift) + align[v & ((1u << DistanceModel::kAlignBits) - 1)];
  }
};

}  // namespace vxcodec
