// Round trips over a table of old/new pairs chosen to hit the codec's edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "codec/tests/memory_streams.h"

namespace vxcodec::test {
namespace {

Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// Text-like bytes: few distinct values, repetitive, so that matching and modelling both matter.
Bytes wordy(size_t n, uint32_t seed) {
  static const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "update ", "file ", "\n"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 7];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

struct Case {
  const char* name;
  std::function<std::pair<Bytes, Bytes>()> make;
};

const Bytes kBase = wordy(200000, 1);
const Bytes kNoise = randomBytes(100000, 2);

const Case kCases[] = {
    {"both_empty", [] { return std::make_pair(Bytes{}, Bytes{}); }},
    {"empty_old", [] { return std::make_pair(Bytes{}, kBase); }},
    {"empty_new", [] { return std::make_pair(kBase, Bytes{}); }},
    {"one_byte_new", [] { return std::make_pair(kBase, Bytes{42}); }},
    {"one_byte_each", [] { return std::make_pair(Bytes{7}, Bytes{8}); }},
    {"identical", [] { return std::make_pair(kBase, kBase); }},
    {"random_unrelated", [] { return std::make_pair(kNoise, randomBytes(50000, 3)); }},
    {"random_new_only", [] { return std::make_pair(Bytes{}, kNoise); }},
    {"inserted_block",
     [] { return std::make_pair(kBase, concat({slice(kBase, 0, 70000), slice(kNoise, 0, 3000),
                                               slice(kBase, 70000, kBase.size())})); }},
    {"deleted_block",
     [] { return std::make_pair(kBase, concat({slice(kBase, 0, 50000), slice(kBase, 90000, kBase.size())})); }},
    {"swapped_halves",
     [] { return std::make_pair(kBase, concat({slice(kBase, 100000, 200000), slice(kBase, 0, 100000)})); }},
    {"scattered_byte_edits",
     [] {
       Bytes n = kBase;
       for (size_t i = 5; i < n.size(); i += 997) n[i] ^= 0x5a;
       return std::make_pair(kBase, n);
     }},
    {"long_zero_runs", [] { return std::make_pair(Bytes(300000, 0), concat({Bytes(100000, 0), Bytes{1}, Bytes(250000, 0)})); }},
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, DecodesToNewAndReadsExactlyTheDelta) {
  auto [oldData, newData] = GetParam().make();
  Bytes delta = encode(oldData, newData);
  MemoryOld old(oldData);
  MemoryInput in(delta);
  MemoryOutput out;
  decodeDelta(old, in, out);
  EXPECT_EQ(out.bytes, newData);
  EXPECT_EQ(in.consumed(), delta.size());
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoundTrip, DeltaFollowedByOtherDataStopsAtItsEnd) {
  Bytes delta = encode(kBase, concat({slice(kBase, 0, 1000), kNoise}));
  size_t own = delta.size();
  delta.insert(delta.end(), 100, 0xee);
  MemoryOld old(kBase);
  MemoryInput in(delta);
  MemoryOutput out;
  decodeDelta(old, in, out);
  EXPECT_EQ(in.consumed(), own);
}

}  // namespace
}  // namespace vxcodec::test
