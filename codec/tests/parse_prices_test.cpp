#include "codec/parse_prices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vxcodec::test {
namespace {

TEST(ParsePrices, BitPricesAreMinusLog2OfTheProbabilityToASixteenth) {
  const uint32_t* prices = bitPrices();
  for (uint32_t p = 1; p < (1u << kProbBits); ++p) {
    double exact = -std::log2(double(p) / (1u << kProbBits)) * (1u << kPriceShift);
    ASSERT_NEAR(double(prices[p]), exact, 1.0) << "p " << p;
  }
}

// The trainer must leave the models as coding the same bits would, or prices drift from the coder.
TEST(ParsePrices, TrainingAdaptsLikeCoding) {
  std::vector<uint8_t> out;
  RangeEncoder rc(out);
  ModelTrainer trainer;
  SymbolModel coded, trained;
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    uint64_t a = rng() % (i % 2 ? 40 : 4000), b = a;
    unsigned ps = unsigned(i % kPosStates), k = rng() % 9, j = k;
    coded.matchLength.code(rc, a, ps);
    trained.matchLength.code(trainer, b, ps);
    coded.oldOffset.code(rc, a, ps);
    trained.oldOffset.code(trainer, b, ps);
    coded.codeKind(rc, k, i % kStates, ps);
    trained.codeKind(trainer, j, i % kStates, ps);
  }
  EXPECT_EQ(0, std::memcmp(&coded, &trained, sizeof coded));
}

// What the counter adds up is what the coder spends, to within the flush and rounding.
TEST(ParsePrices, CountedPricesMatchTheCodedSize) {
  std::vector<uint8_t> out;
  RangeEncoder rc(out);
  SymbolModel coding, pricing;
  uint64_t total = 0;
  std::mt19937 rng(6);
  for (int i = 0; i < 20000; ++i) {
    uint64_t v = rng() % (uint64_t(1) << (rng() % 24)), w = v;
    unsigned ctx = unsigned(i % 4);
    PriceCounter pc;
    pricing.oldOffset.code(pc, w, ctx);
    ModelTrainer trainer;
    pricing.oldOffset.code(trainer, w, ctx);
    total += pc.price;
    coding.oldOffset.code(rc, v, ctx);
  }
  rc.finish();
  double counted = double(total) / (8u << kPriceShift);
  EXPECT_NEAR(double(out.size()), counted, counted / 100 + 8);
}

}  // namespace
}  // namespace vxcodec::test
