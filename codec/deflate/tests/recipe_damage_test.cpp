// Recipes that do not fit their raw bytes, or are damaged, end rebuilding with DecodeError.
#include <gtest/gtest.h>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/tests/rebuild_in_pieces.h"
#include "codec/deflate/tests/odd_streams.h"
#include "codec/deflate/tests/zlib_streams.h"
#include "codec/tests/memory_streams.h"

namespace vxcodec::deflate::test {
namespace {

// Rebuilds and says whether it came out as `expected`; DecodeError passes through.
bool rebuildsAs(const Bytes& raw, const Bytes& recipe, const Bytes& expected) {
  return rebuild(raw, recipe, std::max<size_t>(raw.size(), 1)) == expected;
}

struct Reproduced {
  Bytes stream;
  Reproduction r;
};

Reproduced corrected() {
  Bytes stream = oddStream(vxcodec::test::wordy(12000, 6));
  std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), 1 << 20);
  if (!r) throw std::runtime_error("not reproduced");
  return {stream, *r};
}

// The final block runs to the end of the raw bytes; the blocks before it have their sizes.
TEST(RecipeDamage, RawBytesThatEndBeforeTheFinalBlockAreRefused) {
  Reproduced c = corrected();
  for (size_t keep : {size_t(0), size_t(999), c.r.raw.size() / 3}) {
    Bytes shorter(c.r.raw.begin(), c.r.raw.begin() + ptrdiff_t(keep));
    EXPECT_THROW(rebuildsAs(shorter, c.r.recipe, c.stream), DecodeError) << keep;
  }
  Bytes longer = c.r.raw;
  longer.push_back('x');
  EXPECT_FALSE(rebuildsAs(longer, c.r.recipe, c.stream));
  EXPECT_TRUE(rebuildsAs(c.r.raw, c.r.recipe, c.stream));
}

TEST(RecipeDamage, TruncatedRecipesAndBadParametersAreRefused) {
  Reproduced c = corrected();
  for (size_t n = 0; n < c.r.recipe.size(); ++n) {
    Bytes cut(c.r.recipe.begin(), c.r.recipe.begin() + ptrdiff_t(n));
    EXPECT_THROW(rebuildsAs(c.r.raw, cut, c.stream), DecodeError) << n;
  }
  for (uint8_t bad : {0x00, 0x0A, 0x0F, 0x80, 0x8F}) {
    EXPECT_THROW(rebuildsAs(c.r.raw, {bad}, c.stream), DecodeError) << int(bad);
  }
}

// Damage comes out as DecodeError or as some stream (the coder's last bytes may not matter);
// the sanitizers see to the rest.
TEST(RecipeDamage, MostDamagedRecipesAreRefused) {
  Reproduced c = corrected();
  size_t refused = 0, tries = 0;
  for (size_t at = 1; at < c.r.recipe.size(); ++at) {
    for (uint8_t flip : {0x01, 0x10, 0xFF}) {
      Bytes damaged = c.r.recipe;
      damaged[at] ^= flip;
      ++tries;
      try {
        rebuildsAs(c.r.raw, damaged, c.stream);
      } catch (const DecodeError&) {
        ++refused;
      }
    }
  }
  EXPECT_GT(refused, tries / 2);
}

TEST(RecipeDamage, ARecipeForOtherRawBytesIsRefused) {
  Reproduced c = corrected();
  Bytes other = vxcodec::test::randomBytes(c.r.raw.size(), 3);
  EXPECT_THROW(rebuildsAs(other, c.r.recipe, c.stream), DecodeError);
}

}  // namespace
}  // namespace vxcodec::deflate::test
