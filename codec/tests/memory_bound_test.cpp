// The decoder's own allocations stay under kDecodeMemoryBound however large the content: every
// allocation of this program is counted (allocation_counter.h).
#include <gtest/gtest.h>

#include "codec/tests/allocation_counter.h"
#include "codec/tests/memory_streams.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

TEST(MemoryBound, DecoderStaysUnderItsBoundOnContentLargerThanTheBound) {
  const size_t size = kDecodeMemoryBound + (16u << 20);
  Bytes oldData = wordy(size, 1);
  Bytes newData(oldData.begin() + 1000, oldData.end());
  for (size_t i = 0; i < newData.size(); i += 4096) newData[i] ^= 0x21;
  Bytes filler = randomBytes(1 << 20, 2);
  newData.insert(newData.begin() + size / 2, filler.begin(), filler.end());
  Bytes delta = encode(oldData, newData);

  MemoryOld old(oldData);
  MemoryInput in(delta);
  CheckingOutput out(newData);
  size_t before = gLive;
  gPeak = before;
  decodeDelta(old, in, out);
  size_t used = gPeak - before;
  EXPECT_TRUE(out.matches());
  EXPECT_LE(used, kDecodeMemoryBound);
  EXPECT_GT(used, size_t(16) << 20);  // the ring of recent new content is counted too
}

}  // namespace
}  // namespace vxcodec::test
