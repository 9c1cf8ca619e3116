// Round trips over a table of old/new pairs chosen to hit the codec's edge cases.
#include <gtest/gtest.h>

#include <functional>

#include "codec/tests/memory_streams.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

struct Case {
  const char* name;
  std::function<std::pair<Bytes, Bytes>()> make;
  EncodeOptions options = {};
};

const Bytes kBase = wordy(200000, 1);
const Bytes kNoise = randomBytes(100000, 2);

Bytes withEdits(Bytes b, size_t step) {
  for (size_t i = 5; i < b.size(); i += step) b[i] ^= 0x5a;
  return b;
}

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
     [] {
       return std::make_pair(
           kBase, concat({slice(kBase, 0, 70000), slice(kNoise, 0, 3000), slice(kBase, 70000, kBase.size())}));
     }},
    {"deleted_block",
     [] {
       return std::make_pair(kBase, concat({slice(kBase, 0, 50000), slice(kBase, 90000, kBase.size())}));
     }},
    {"swapped_halves",
     [] {
       return std::make_pair(kBase, concat({slice(kBase, 100000, 200000), slice(kBase, 0, 100000)}));
     }},
    {"scattered_byte_edits", [] { return std::make_pair(kBase, withEdits(kBase, 997)); }},
    {"long_zero_runs",
     [] {
       return std::make_pair(Bytes(300000, 0), concat({Bytes(100000, 0), Bytes{1}, Bytes(250000, 0)}));
     }},
    {"self_repeating_new",
     [] {
       return std::make_pair(Bytes{}, concat({kNoise, kNoise, slice(kNoise, 10, 5000)}));
     }},
    {"x86_calls_shifted",
     [] {
       return std::make_pair(peImage(callHeavyCode(300000, 0, 0, 9)), peImage(callHeavyCode(300000, 120000, 777, 9)));
     }},
    {"references_moved", [] { return std::make_pair(movedReferences(300, 0, 3), movedReferences(300, 1, 3)); }},
    {"pe_header_lies",
     [] {
       Bytes img = peImage(callHeavyCode(5000, 0, 0, 4));
       vxcodec::storeLe32(&img[0x40 + 24 + 16], 0xFFFFFFF0);  // code section said to run far past the end
       return std::make_pair(img, withEdits(img, 333));
     }},
    // Several matching windows, and more than one chunk and stretch of new content.
    {"beyond_match_window",
     [] {
       Bytes big = wordy(3 << 20, 5);
       return std::make_pair(big, concat({slice(big, 1 << 20, 3 << 20), withEdits(slice(big, 0, 1 << 20), 4099)}));
     },
     EncodeOptions{4, 1 << 18}},
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, DecodesToNewAndReadsExactlyTheDelta) {
  auto [oldData, newData] = GetParam().make();
  Bytes delta = encode(oldData, newData, GetParam().options);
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

// The sizes that tell the codec works at all: similar inputs give small deltas, noise is stored.
TEST(RoundTrip, SimilarInputsGiveSmallDeltasAndNoiseCostsLittleOverItsSize) {
  EXPECT_LT(encode(kBase, kBase).size(), 100u);
  EXPECT_LT(encode(kBase, withEdits(kBase, 997)).size(), 2000u);
  EXPECT_LT(encode({}, kBase).size(), kBase.size() / 4);
  EXPECT_LE(encode({}, kNoise).size(), kNoise.size() + kNoise.size() / 1000 + 32);
}

// Moved code: changed references are predicted from their targets' shifts (14896 bytes here;
// 41577 before the codec predicted them).
TEST(RoundTrip, MovedReferencesCostLittle) {
  EXPECT_LT(encode(movedReferences(300, 0, 3), movedReferences(300, 1, 3)).size(), 20000u);
}

// A stretch after the first starts with the coder holding the distance the last one ended on, not
// the one its own parse starts from. Here the first MiB is old moved by 7 bytes and the rest is old
// in place with sparse edits, the first one right after the second MiB's first byte: that byte must
// not be coded as a repeat of a distance the coder does not hold, nor the runs after it as literals.
TEST(RoundTrip, SparseEditsCostLittleInEveryStretch) {
  Bytes oldData = randomBytes(3 << 20, 9);
  Bytes newData = concat({slice(oldData, 7, (1 << 20) + 7), slice(oldData, 1 << 20, 3 << 20)});
  for (size_t i = (1 << 20) + 1; i < newData.size(); i += 61) newData[i] ^= 0x5a;
  Bytes delta = encode(oldData, newData);
  EXPECT_LT(delta.size(), newData.size() / 16);
  EXPECT_EQ(decode(oldData, delta), newData);
}

TEST(RoundTrip, SameInputsGiveTheSameBytesWhateverTheThreadCount) {
  Bytes oldData = wordy(3 << 20, 7);
  Bytes newData =
      concat({withEdits(slice(oldData, 0, 2 << 20), 1001), randomBytes(1000, 8), slice(oldData, 1 << 20, 3 << 20)});
  Bytes one = encode(oldData, newData, EncodeOptions{1, 0});
  EXPECT_EQ(one, encode(oldData, newData, EncodeOptions{1, 0}));
  EXPECT_EQ(one, encode(oldData, newData, EncodeOptions{7, 0}));
  EXPECT_EQ(decode(oldData, one), newData);
}

}  // namespace
}  // namespace vxcodec::test
