// The Rebuilder's own allocations stay under kRebuilderMemoryBound however long the stream:
// every allocation of this program is counted.
#include <gtest/gtest.h>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/segments.h"
#include "codec/deflate/zlib_rebuild.h"
#include "codec/deflate/tests/zlib_streams.h"
#include "codec/tests/allocation_counter.h"
#include "codec/tests/memory_streams.h"

namespace vxcodec::deflate::test {
namespace {

TEST(RebuilderMemory, StaysUnderItsBoundOnStreamsLargerThanTheBound) {
  Bytes raw = vxcodec::test::wordy(3 * kRebuilderMemoryBound, 8);
  for (size_t i = 0; i < raw.size(); i += 5000) raw[i] ^= 0x40;
  struct Case {
    const char* name;
    int level, memLevel, strategy;  // zlib's default strategy makes pure recipes, fixed codes need corrections
    Rebuilder::Engine engine;
    size_t atLeast;  // what the count must see of the Rebuilder
  };
  // The first case's parameters are met here for the first time: its Rebuilder probes zlib too.
  const Case cases[] = {
      {"pure by zlib, probed first", 2, 9, Z_DEFAULT_STRATEGY, Rebuilder::Engine::kFastest, kPredictorMemory},
      {"pure by zlib", 2, 9, Z_DEFAULT_STRATEGY, Rebuilder::Engine::kFastest, kZlibDeflaterMemory / 2},
      {"pure by our own", 6, 8, Z_DEFAULT_STRATEGY, Rebuilder::Engine::kOwn, kPredictorMemory},
      // Its segments wait for threads as the raw bytes come in faster than they are made.
      {"corrected", 6, 8, Z_FIXED, Rebuilder::Engine::kFastest, kSegmentsInFlight / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = zlibDeflate(raw, c.level, c.memLevel, c.strategy);
    // A pure recipe is its parameters' byte: level, memLevel 9 in bit 4, strategy in bits 5 and 6.
    Bytes recipe = {uint8_t(c.level | (c.memLevel == 9 ? 0x10 : 0))};
    if (c.strategy != Z_DEFAULT_STRATEGY) {
      std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), raw.size());
      ASSERT_TRUE(r);
      EXPECT_EQ(r->raw, raw);
      recipe = r->recipe;
      EXPECT_GT(recipe.size(), 1u);
    }
    vxcodec::test::MemoryInput in(recipe);
    vxcodec::test::CheckingOutput out(stream);
    size_t before = gLive;
    gPeak = before;
    {
      Rebuilder rebuilder(in, out, c.engine);
      for (size_t at = 0; at < raw.size(); at += 65536) {
        rebuilder.write(raw.data() + at, std::min<size_t>(65536, raw.size() - at));
      }
      rebuilder.finish();
    }
    EXPECT_TRUE(out.matches());
    EXPECT_LE(gPeak - before, kRebuilderMemoryBound);
    EXPECT_GT(gPeak - before, c.atLeast);
  }
}

}  // namespace
}  // namespace vxcodec::deflate::test
