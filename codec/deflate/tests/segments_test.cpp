// Long corrected streams are cut into segments made on several threads: they come out byte for
// byte, whatever pieces the raw bytes arrive in, and segment heads that do not fit are refused.
#include <gtest/gtest.h>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/segments.h"
#include "codec/deflate/tests/rebuild_in_pieces.h"
#include "codec/deflate/tests/zlib_streams.h"
#include "codec/tests/memory_streams.h"
#include "codec/varint.h"

namespace vxcodec::deflate::test {
namespace {

// Fixed codes need a corrected recipe; the noise in the middle makes stored blocks, whose
// padding depends on the bit a segment starts at.
struct Long {
  Bytes raw, stream;
  Reproduction r;
};

const Long& longStream() {
  static const Long l = [] {
    Long l;
    l.raw = vxcodec::test::wordy(7 * kSegmentRaw / 2, 21);
    Bytes noise = vxcodec::test::randomBytes(kSegmentRaw, 22);
    l.raw.insert(l.raw.begin() + ptrdiff_t(l.raw.size() / 2), noise.begin(), noise.end());
    l.stream = zlibDeflate(l.raw, 6, 8, Z_FIXED);
    std::optional<Reproduction> r = reproduce(l.stream.data(), l.stream.size(), size_t(1) << 30);
    if (!r) throw std::runtime_error("not reproduced");
    l.r = *r;
    return l;
  }();
  return l;
}

// The corrected recipe's head: its parameters, the count, the first segment's three sizes.
struct Head {
  uint64_t count, rawSize, bits, bodySize;
  size_t end;  // where the first body starts
};

Head readHead(const Bytes& recipe) {
  size_t at = 1;
  auto next = [&] { return getVarint([&] { return recipe.at(at++); }).value(); };
  Head h;
  h.count = next(), h.rawSize = next(), h.bits = next(), h.bodySize = next();
  h.end = at;
  return h;
}

Bytes withHead(const Bytes& recipe, const Head& h) {
  Bytes out{recipe[0]};
  for (uint64_t v : {h.count, h.rawSize, h.bits, h.bodySize}) putVarint(out, v);
  out.insert(out.end(), recipe.begin() + ptrdiff_t(readHead(recipe).end), recipe.end());
  return out;
}

TEST(Segments, LongCorrectedStreamsAreCutAndComeOutByteForByteInAnyPieces) {
  const Long& l = longStream();
  EXPECT_EQ(l.r.raw, l.raw);
  ASSERT_TRUE(l.r.recipe[0] & 0x80);
  EXPECT_GE(readHead(l.r.recipe).count, 4u);
  for (size_t piece : {size_t(1), size_t(1000), size_t(65536), l.raw.size()}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(rebuild(l.raw, l.r.recipe, piece), l.stream);
  }
}

TEST(Segments, SegmentHeadsThatDoNotFitAreRefused) {
  const Long& l = longStream();
  const Head h = readHead(l.r.recipe);
  struct Case {
    const char* name;
    Head head;
  };
  // clang-format off
  const Case cases[] = {
      {"no segments",      {0, h.rawSize, h.bits, h.bodySize, 0}},
      {"one segment more", {h.count + 1, h.rawSize, h.bits, h.bodySize, 0}},
      {"one segment less", {h.count - 1, h.rawSize, h.bits, h.bodySize, 0}},
      {"raw bytes +1",     {h.count, h.rawSize + 1, h.bits, h.bodySize, 0}},
      {"raw bytes -1",     {h.count, h.rawSize - 1, h.bits, h.bodySize, 0}},
      {"no raw bytes",     {h.count, 0, h.bits, h.bodySize, 0}},
      {"raw bytes beyond", {h.count, kSegmentsInFlight, h.bits, h.bodySize, 0}},
      {"bits +1",          {h.count, h.rawSize, h.bits + 1, h.bodySize, 0}},
      {"bits -1",          {h.count, h.rawSize, h.bits - 1, h.bodySize, 0}},
      {"bits beyond",      {h.count, h.rawSize, uint64_t(1) << 62, h.bodySize, 0}},
      {"body -1",          {h.count, h.rawSize, h.bits, h.bodySize - 1, 0}},
      {"body beyond",      {h.count, h.rawSize, h.bits, l.r.recipe.size(), 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(rebuild(l.raw, withHead(l.r.recipe, c.head), 65536), DecodeError);
  }
  for (size_t cut : {size_t(2), h.end + h.bodySize / 2, l.r.recipe.size() / 2, l.r.recipe.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_THROW(rebuild(l.raw, Bytes(l.r.recipe.begin(), l.r.recipe.begin() + ptrdiff_t(cut)), 65536), DecodeError);
  }
  Bytes shorter(l.raw.begin(), l.raw.begin() + ptrdiff_t(l.raw.size() / 3));
  EXPECT_THROW(rebuild(shorter, l.r.recipe, 65536), DecodeError);
}

// Only what one walk makes on the caller's thread may be handed to a batch of small streams.
TEST(Segments, OnlyPureAndSingleSegmentRecipesAreOneSegment) {
  const Bytes raw = vxcodec::test::wordy(20000, 23), stream = zlibDeflate(raw, 6, 8, Z_FIXED);
  std::optional<Reproduction> small = reproduce(stream.data(), stream.size(), size_t(1) << 30);
  ASSERT_TRUE(small && small->recipe[0] & 0x80);
  ASSERT_EQ(small->recipe.at(1), 1u);  // the count of segments
  const Bytes& several = longStream().r.recipe;
  struct Case {
    const char* name;
    Bytes recipe;
    bool one;
  };
  const Case cases[] = {
      {"pure", {6}, true},
      {"corrected, one segment", small->recipe, true},
      {"corrected, several", several, false},
      {"corrected, count cut", {0x86, 0x80}, false},
      {"parameters only, corrected", {0x86}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(oneSegment(c.recipe.data(), c.recipe.size()), c.one);
  }
}

}  // namespace
}  // namespace vxcodec::deflate::test
