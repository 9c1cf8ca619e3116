// The suffix array and our own sorter against a plain sort of all suffixes and each other (both
// must give the same deltas), and the longest-match query.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "codec/induced_sort.h"
#include "codec/suffix_array.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

// The reference order. A suffix that is a prefix of another sorts first, so "aba" gives 2, 0, 1
// ("a", "aba", "ba"). No two suffixes are equal, since their lengths differ, so exactly one order
// is right and an unstable sort will do.
std::vector<uint64_t> naiveOrder(const Bytes& b) {
  std::vector<uint64_t> idx(b.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::sort(idx.begin(), idx.end(), [&](uint64_t x, uint64_t y) {
    return std::lexicographical_compare(b.begin() + x, b.end(), b.begin() + y, b.end());
  });
  return idx;
}

// Widens the 32-bit indices so the result compares directly with the other orders; the input
// length must fit int32_t.
std::vector<uint64_t> inducedOrder(const Bytes& b) {
  std::vector<int32_t> sa(b.size());
  inducedSort(b.data(), sa.data(), int32_t(b.size()));
  return std::vector<uint64_t>(sa.begin(), sa.end());
}

TEST(SuffixArray, SortsLikeAPlainSortOnHardInputs) {
  const Bytes inputs[] = {{},
                          {7},
                          Bytes(300, 0),
                          wordy(3000, 1),
                          randomBytes(2000, 2),
                          [] {
                            Bytes b;
                            for (int i = 0; i < 500; ++i) b.push_back(uint8_t("abaab"[i % 5]));
                            return b;
                          }(),
                          [] {
                            // Suffixes 64 bytes apart agree until the shorter one ends, which
                            // forces ties to be settled by length.
                            Bytes b = randomBytes(64, 3);
                            Bytes r;
                            for (int i = 0; i < 40; ++i) r.insert(r.end(), b.begin(), b.end());
                            return r;
                          }()};
  for (const Bytes& b : inputs) {
    SuffixArray sa(b.data(), b.size());
    std::vector<uint64_t> got(b.size());
    for (uint64_t r = 0; r < b.size(); ++r) got[r] = sa.at(r);
    EXPECT_EQ(got, naiveOrder(b)) << "size " << b.size();
    EXPECT_EQ(inducedOrder(b), naiveOrder(b)) << "size " << b.size();
  }
}

TEST(SuffixArray, OwnSorterAgreesWithTheLibraryOnLargeInputs) {
  // The two sorters are checked only against each other here: on 200000 equal bytes, each
  // comparison of a plain sort would run to the end of the shorter suffix.
  const Bytes inputs[] = {wordy(1 << 20, 5), callHeavyCode(1 << 20, 400000, 77, 6), Bytes(200000, 0x90), [] {
                            Bytes b = randomBytes(1 << 18, 7), r;
                            for (int i = 0; i < 4; ++i) r.insert(r.end(), b.begin(), b.end());
                            // Byte 600000 lies in the third copy (524288 + 75712), so that copy
                            // stops agreeing with the others there.
                            r[600000] ^= 1;
                            return r;
                          }()};
  for (const Bytes& b : inputs) {
    SuffixArray sa(b.data(), b.size());
    std::vector<uint64_t> got(b.size());
    for (uint64_t r = 0; r < b.size(); ++r) got[r] = sa.at(r);
    EXPECT_EQ(got, inducedOrder(b)) << "size " << b.size();
  }
}

TEST(SuffixArray, FindsTheLongestMatch) {
  Bytes text = wordy(50000, 4);
  SuffixArray sa(text.data(), text.size());
  Bytes query(text.begin() + 31000, text.begin() + 31400);
  // The first 300 bytes still occur at 31000, so the best length is at least 300; another place
  // may match further, hence no exact length below.
  query[300] ^= 0x7F;
  uint64_t len = 0;
  // find() gives a rank in the sorted order, which at() turns into a text position.
  uint64_t pos = sa.at(sa.find(query.data(), query.size(), len));
  EXPECT_GE(len, 300u);
  EXPECT_TRUE(std::equal(query.begin(), query.begin() + len, text.begin() + pos));
  // No position does better.
  for (uint64_t p = 0; p < text.size(); p += 1) {
    uint64_t l = 0;
    while (l < query.size() && p + l < text.size() && text[p + l] == query[l]) ++l;
    ASSERT_LE(l, len);
  }
}

}  // namespace
}  // namespace vxcodec::test
