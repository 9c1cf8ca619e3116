// Pure recipes made by the linked zlib: it agrees with our own encoder at every parameter set the
// builder tries, and both make the original stream whatever pieces the raw bytes come in.
#include <gtest/gtest.h>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/tests/rebuild_in_pieces.h"
#include "codec/deflate/tests/zlib_streams.h"
#include "codec/deflate/zlib_rebuild.h"
#include "codec/tests/memory_streams.h"

namespace vxcodec::deflate::test {
namespace {

struct Setting {
  int level, memLevel, strategy;
};

// clang-format off
const Setting kSettings[] = {
    {1, 8, Z_DEFAULT_STRATEGY}, {3, 9, Z_DEFAULT_STRATEGY}, {4, 8, Z_DEFAULT_STRATEGY}, {6, 8, Z_DEFAULT_STRATEGY},
    {6, 9, Z_DEFAULT_STRATEGY}, {9, 8, Z_DEFAULT_STRATEGY}, {5, 8, Z_FILTERED},         {9, 9, Z_FILTERED},
    {6, 8, Z_HUFFMAN_ONLY},     {6, 9, Z_RLE},
};
// clang-format on

Params paramsOf(const Setting& s) { return Params{unsigned(s.level), unsigned(s.memLevel), Strategy(s.strategy)}; }

TEST(LinkedZlib, AgreesWithOurEncoderAtEveryParameterSetTheBuilderTries) {
  for (unsigned memLevel : {8u, 9u}) {
    for (unsigned level = 1; level <= 9; ++level) {
      EXPECT_TRUE(linkedZlibAgrees({level, memLevel, kDefaultStrategy})) << level << " " << memLevel;
      if (level >= 4) {
        EXPECT_TRUE(linkedZlibAgrees({level, memLevel, kFiltered})) << level << " " << memLevel;
      }
    }
    EXPECT_TRUE(linkedZlibAgrees({6, memLevel, kHuffmanOnly}));
    EXPECT_TRUE(linkedZlibAgrees({6, memLevel, kRle}));
  }
}

TEST(LinkedZlib, MakesPureRecipesStreamsAsOurEncoderDoesInAnyPieces) {
  // Longer than two windows, so that both slide theirs; image rows for the filtered and RLE ones.
  const Bytes contents[] = {vxcodec::test::wordy(150000, 21), imageLike(300, 120, 4)};
  for (const Setting& s : kSettings) {
    for (const Bytes& raw : contents) {
      SCOPED_TRACE("level " + std::to_string(s.level) + " memLevel " + std::to_string(s.memLevel) + " strategy " +
                   std::to_string(s.strategy) + " raw " + std::to_string(raw.size()));
      Bytes stream = zlibDeflate(raw, s.level, s.memLevel, s.strategy);
      // A pure recipe is its parameters' byte: level, memLevel 9 in bit 4, strategy in bits 5 and 6.
      Bytes recipe = {uint8_t(s.level | (s.memLevel == 9 ? 0x10 : 0) | s.strategy << 5)};
      EXPECT_TRUE(zlibRecipe(recipe.data(), 1));
      EXPECT_EQ(rebuild(raw, recipe, 65536 + 7, Rebuilder::Engine::kOwn), stream);
      for (size_t piece : {size_t(1000), size_t(65536 + 7), raw.size()}) {
        EXPECT_EQ(rebuild(raw, recipe, piece, Rebuilder::Engine::kFastest), stream) << piece;
      }
    }
  }
}

TEST(LinkedZlib, DeflaterWritesWhatZlibMakesOfTheWholeInput) {
  Bytes raw = vxcodec::test::wordy(300000, 5);
  for (const Setting& s : kSettings) {
    MemoryOutput out;
    ZlibDeflater z(paramsOf(s), out);
    for (size_t at = 0; at < raw.size(); at += 333) z.write(raw.data() + at, std::min<size_t>(333, raw.size() - at));
    z.finish();
    EXPECT_EQ(out.bytes, zlibDeflate(raw, s.level, s.memLevel, s.strategy)) << s.level << " " << s.strategy;
  }
}

// The builder's recipe for a zlib stream is pure, and zlib's.
TEST(LinkedZlib, BuilderGivesZlibItsOwnStreams) {
  Bytes raw = vxcodec::test::wordy(100000, 8);
  Bytes stream = zlibDeflate(raw, 6, 8);
  std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), raw.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->recipe.size(), 1u);
  EXPECT_TRUE(zlibRecipe(r->recipe.data(), r->recipe.size()));
}

TEST(LinkedZlib, CorrectedRecipesAreNotForZlib) {
  Bytes raw = vxcodec::test::wordy(20000, 3);
  Bytes fixed = zlibDeflate(raw, 6, 8, Z_FIXED);
  std::optional<Reproduction> r = reproduce(fixed.data(), fixed.size(), raw.size());
  ASSERT_TRUE(r);
  EXPECT_FALSE(zlibRecipe(r->recipe.data(), r->recipe.size()));
  EXPECT_FALSE(zlibRecipe(r->recipe.data(), 1));
  EXPECT_EQ(rebuild(raw, r->recipe, 4096, Rebuilder::Engine::kFastest), fixed);
}

}  // namespace
}  // namespace vxcodec::deflate::test
