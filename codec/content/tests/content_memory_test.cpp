// The content decoder's own allocations stay under kContentDecodeMemoryBound however large the
// content: every allocation of this program is counted (allocation_counter.h); the scratch files
// are temporary files, outside the count.
#include <gtest/gtest.h>

#include "codec/content/tests/containers.h"
#include "codec/content/tests/memory_scratch.h"
#include "codec/content/tests/temp_scratch.h"
#include "codec/tests/allocation_counter.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

// The decoder's peak allocation while it makes newData from the content delta of the pair; the
// delta must see through the pair's streams and decode to newData exactly.
size_t decodingPeak(const Bytes& oldData, const Bytes& newData) {
  Bytes delta = encodeContent(oldData, newData);
  EXPECT_TRUE(isExpanded(delta));
  MemoryOld old(oldData);
  MemoryInput in(delta);
  CheckingOutput out(newData);
  TempScratch scratch;
  size_t before = gLive;
  gPeak = before;
  decodeContentDelta(old, in, out, scratch);
  EXPECT_TRUE(out.matches());
  return gPeak - before;
}

TEST(ContentMemoryBound, DecoderStaysUnderItsBoundOnImagesLargerThanTheBound) {
  const uint32_t width = 2048, height = uint32_t((kContentDecodeMemoryBound + (16u << 20)) / (width * 4) + 1);
  Bytes pixels = wordy(size_t(width) * height * 4, 1);
  Bytes oldData = makePng(width, height, pixels, 1 << 16, 1, 5);
  for (size_t i = 0; i < pixels.size(); i += 5000) pixels[i] ^= 0x21;
  Bytes newData = makePng(width, height, pixels, 8192, 1, 3);
  pixels = Bytes();
  size_t used = decodingPeak(oldData, newData);
  EXPECT_LE(used, kContentDecodeMemoryBound);
  EXPECT_GT(used, size_t(16) << 20);  // the inner decoder's ring is counted too
}

// Zip entries are inflated and made on several threads, by zlib or (memLevel 3) by our own
// encoder: the entries in hand and every thread's zlib or encoder are counted too.
TEST(ContentMemoryBound, DecoderStaysUnderItsBoundOnZipsOfManyEntries) {
  for (int memLevel : {8, 3}) {
    std::vector<ZipEntry> entries;
    for (uint32_t i = 0; i < 1500; ++i) entries.push_back({"e" + std::to_string(i), wordy(3000 + i % 700, i), true});
    Bytes oldData = makeZip(entries, false, 6, memLevel);
    for (size_t i = 0; i < entries.size(); i += 7) entries[i].data[100] ^= 1;
    Bytes newData = makeZip(entries, false, 6, memLevel);
    size_t used = decodingPeak(oldData, newData);
    EXPECT_LE(used, kContentDecodeMemoryBound) << memLevel;
    EXPECT_GT(used, size_t(2) << 20) << memLevel;
  }
}

// Inside the 32-bit update program one file's decoder is given 64 MiB at most (docs/limits.md).
TEST(ContentMemoryBound, BoundFitsTheEnginesShare) { EXPECT_LE(kContentDecodeMemoryBound, size_t(64) << 20); }

}  // namespace
}  // namespace vxcodec::test
