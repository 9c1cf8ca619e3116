// The Rebuilder's own allocations stay under kRebuilderMemoryBound however long the stream:
// every allocation of this program is counted.
#include <gtest/gtest.h>

#include "codec/deflate/deflate_reproduction.h"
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
    int strategy;  // a zlib default stream has a pure recipe; fixed codes need corrections
  };
  for (const Case c : {Case{"pure", Z_DEFAULT_STRATEGY}, Case{"corrected", Z_FIXED}}) {
    SCOPED_TRACE(c.name);
    Bytes stream = zlibDeflate(raw, 6, 8, c.strategy);
    std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), raw.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->recipe.size() > 1, c.strategy != Z_DEFAULT_STRATEGY);
    vxcodec::test::MemoryInput in(r->recipe);
    vxcodec::test::CheckingOutput out(stream);
    size_t before = gLive;
    gPeak = before;
    {
      Rebuilder rebuilder(in, out);
      for (size_t at = 0; at < raw.size(); at += 65536) {
        rebuilder.write(r->raw.data() + at, std::min<size_t>(65536, raw.size() - at));
      }
      rebuilder.finish();
    }
    EXPECT_TRUE(out.matches());
    EXPECT_LE(gPeak - before, kRebuilderMemoryBound);
    EXPECT_GT(gPeak - before, kRebuilderMemoryBound / 4);  // the count does see the Rebuilder
  }
}

}  // namespace
}  // namespace vxcodec::deflate::test
