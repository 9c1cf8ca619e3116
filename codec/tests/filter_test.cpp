// The x86 call filter: exact inverse on any bytes, and it turns moved calls to unmoved targets
// into equal bytes.
#include <gtest/gtest.h>

#include "codec/code_ranges.h"
#include "codec/tests/test_data.h"
#include "codec/x86_filter.h"

namespace vxcodec::test {
namespace {

TEST(X86Filter, InverseRestoresAnyBytesForAnyRanges) {
  Bytes data = randomBytes(300000, 11);
  // Dense, overlapping candidates, operands near and far.
  for (size_t i = 0; i + 3 < data.size(); i += 3 + data[i] % 5) data[i] = 0xE8 | (data[i + 1] & 1);
  const format::CodeMap maps[] = {{{{0, data.size()}}}, {{{3, 70000}, {131072, 5}, {200001, 99999}}}};
  for (const auto& map : maps) {
    Bytes f = data;
    filterSpan(f.data(), 0, f.size(), map, true);
    EXPECT_NE(f, data);
    // Block by block, as the decoder does it.
    for (size_t at = 0; at < f.size(); at += kFilterBlock)
      filterSpan(f.data() + at, at, std::min<size_t>(size_t(kFilterBlock), f.size() - at), map, false);
    EXPECT_EQ(f, data);
  }
}

// Where the parse finds operands: the first and last places one fits, inside and behind a run of
// other bytes, after a far operand it steps over, and targets behind the start (kept 25-bit
// signed).
TEST(X86Filter, RewritesExactlyTheOperandsTheParseReaches) {
  struct Case {
    uint64_t offset;
    Bytes in, out;
  };
  const Case cases[] = {
      {0, {0xE8, 0, 0, 0, 0}, {0xE8, 5, 0, 0, 0}},
      {0,
       {0x90, 0x90, 0x90, 0xE8, 0x10, 0, 0, 0, 0x90, 0x90, 0x90, 0x90},
       {0x90, 0x90, 0x90, 0xE8, 0x18, 0, 0, 0, 0x90, 0x90, 0x90, 0x90}},
      {0, {0x90, 0x90, 0x90, 0x90, 0xE8, 1, 0, 0}, {0x90, 0x90, 0x90, 0x90, 0xE8, 1, 0, 0}},
      {0, {0xE8, 0, 0, 0, 0x12, 0xE8, 0, 0, 0, 0}, {0xE8, 0, 0, 0, 0x12, 0xE8, 10, 0, 0, 0}},
      {0, {0xE8, 0xF0, 0xFF, 0xFF, 0xFF}, {0xE8, 0xF5, 0xFF, 0xFF, 0xFF}},
      {kFilterBlock,
       {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xE9, 0, 0, 0, 0},
       {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xE9, 0x0C, 0x04, 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes f = c.in;
    filterSpan(f.data(), c.offset, f.size(), {{{c.offset, f.size()}}}, true);
    EXPECT_EQ(f, c.out) << "case at offset " << c.offset << " of " << c.in.size() << " bytes";
  }
}

TEST(X86Filter, MovedCallsToTheSameTargetsBecomeEqual) {
  Bytes oldCode = callHeavyCode(100000, 0, 0, 3), newCode = callHeavyCode(100000, 50000, 13, 3);
  Bytes oldImg = peImage(oldCode), newImg = peImage(newCode);
  format::CodeMap oldMap = findCodeRanges(oldImg.data(), oldImg.size());
  ASSERT_EQ(oldMap.ranges.size(), 1u);
  EXPECT_EQ(oldMap.ranges[0].start, 0x200u);
  EXPECT_EQ(oldMap.ranges[0].size, oldCode.size());
  // Tail behind the insertion, compared at its shifted place (whole blocks of the filter aside).
  auto tailEqualBytes = [&](bool filter) {
    Bytes a = oldImg, b = newImg;
    if (filter) {
      filterSpan(a.data(), 0, a.size(), oldMap, true);
      filterSpan(b.data(), 0, b.size(), findCodeRanges(b.data(), b.size()), true);
    }
    size_t equal = 0;
    for (size_t i = 0x200 + 60000; i < 0x200 + 64000; ++i) equal += a[i] == b[i + 13];
    return equal;
  };
  EXPECT_LT(tailEqualBytes(false), 3500u);
  EXPECT_GT(tailEqualBytes(true), 3950u);
}

TEST(CodeRanges, FiltersOnly32BitX86Images) {
  Bytes notPe = randomBytes(4096, 1);
  notPe[0] = 'M';
  notPe[1] = 'Z';
  EXPECT_TRUE(findCodeRanges(notPe.data(), notPe.size()).ranges.empty());
  Bytes arm = peImage(Bytes(100, 0x90));
  arm[0x44] = 0x64;  // ARM64 machine
  arm[0x45] = 0xAA;
  EXPECT_TRUE(findCodeRanges(arm.data(), arm.size()).ranges.empty());
  Bytes x64 = peImage(callHeavyCode(4096, 0, 0, 5));
  x64[0x44] = 0x64;  // x86-64: filtering it makes deltas larger
  x64[0x45] = 0x86;
  EXPECT_TRUE(findCodeRanges(x64.data(), x64.size()).ranges.empty());
  EXPECT_TRUE(findCodeRanges(nullptr, 0).ranges.empty());
}

}  // namespace
}  // namespace vxcodec::test
