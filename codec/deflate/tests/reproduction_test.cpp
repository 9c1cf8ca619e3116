// Streams taken apart and made again, byte for byte: zlib's own at every level, other strategies,
// streams with odd choices; invalid streams are refused.
#include <gtest/gtest.h>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/tests/odd_streams.h"
#include "codec/deflate/tests/rebuild_in_pieces.h"
#include "codec/deflate/tests/zlib_streams.h"
#include "codec/tests/memory_streams.h"

namespace vxcodec::deflate::test {
namespace {

// Takes a stream apart, makes it again from raw bytes handed over 1000 at a time, and expects the
// same bytes. Streams passed here must have nothing after their final block, since streamSize has
// to equal the whole size. A refusal throws, which ends the calling test.
Reproduction reproduced(const Bytes& stream) {
  std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), size_t(1) << 30);
  if (!r) throw std::runtime_error("not reproduced");
  EXPECT_EQ(r->streamSize, stream.size());
  EXPECT_EQ(rebuild(r->raw, r->recipe, 1000), stream);
  return *r;
}

struct Content {
  const char* name;
  Bytes bytes;
};

// Built once and shared by the tests that loop over it.
const std::vector<Content>& contents() {
  static const std::vector<Content> all = {
      {"text", vxcodec::test::wordy(70000, 3)},
      {"binary", vxcodec::test::callHeavyCode(60000, 0, 0, 5)},
      {"image", imageLike(160, 100, 7)},
      {"noise", vxcodec::test::randomBytes(20000, 11)},
  };
  return all;
}

TEST(Reproduction, ZlibStreamsAtEveryLevelNeedNoCorrections) {
  for (const Content& c : contents()) {
    for (int memLevel : {8, 9}) {
      for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level) + " memLevel " + std::to_string(memLevel));
        Bytes stream = zlibDeflate(c.bytes, level, memLevel);
        Reproduction r = reproduced(stream);
        EXPECT_EQ(r.raw, c.bytes);
        // One byte holds the parameters alone, so a single correction would already fail this.
        EXPECT_EQ(r.recipe.size(), 1u);
      }
    }
  }
}

// Unlike the test above, this one lets recipes carry corrections and only bounds their size. The
// 16 spare bytes keep the bound fair for streams that compress to very little.
TEST(Reproduction, OtherStrategiesAndPiecewiseInputAreReproducedExactly) {
  struct Case {
    const char* name;
    int level, memLevel, strategy;
    size_t pieces;
  };
  const Case cases[] = {
      {"filtered", 6, 8, Z_FILTERED, 0},
      {"huffman only", 6, 8, Z_HUFFMAN_ONLY, 0},
      {"rle", 6, 8, Z_RLE, 0},
      {"fixed codes", 6, 8, Z_FIXED, 0},
      {"input in pieces", 6, 8, Z_DEFAULT_STRATEGY, 777},
      {"memLevel 7", 6, 7, Z_DEFAULT_STRATEGY, 0},
  };
  for (const Case& c : cases) {
    for (const Content& content : contents()) {
      SCOPED_TRACE(std::string(c.name) + " on " + content.name);
      Bytes stream = zlibDeflate(content.bytes, c.level, c.memLevel, c.strategy, c.pieces);
      Reproduction r = reproduced(stream);
      EXPECT_EQ(r.raw, content.bytes);
      // Corrections stay a small part of the stream.
      EXPECT_LT(r.recipe.size(), stream.size() / 4 + 16);
    }
  }
}

// With 20000 raw bytes, oddStream stores the first 1000, codes up to 10000 with fixed codes and
// the rest with a dynamic header. A recipe longer than one byte shows that corrections were
// needed.
TEST(Reproduction, HandMadeStreamWithOddChoicesIsReproducedExactly) {
  Bytes raw = vxcodec::test::wordy(20000, 9);
  Bytes stream = oddStream(raw);
  Reproduction r = reproduced(stream);
  EXPECT_EQ(r.raw, raw);
  EXPECT_GT(r.recipe.size(), 1u);
  // Again with one raw byte per write, the smallest pieces possible.
  EXPECT_EQ(rebuild(r.raw, r.recipe, 1), stream);
}

// With no raw bytes, rebuild never calls write, so finish alone has to produce the stream.
TEST(Reproduction, EmptyAndTinyStreams) {
  for (size_t n : {0, 1, 2, 3, 5, 300}) {
    Bytes raw = vxcodec::test::wordy(n, 2);
    for (int level : {1, 6, 9}) {
      Reproduction r = reproduced(zlibDeflate(raw, level));
      EXPECT_EQ(r.raw, raw);
      EXPECT_EQ(r.recipe.size(), 1u);
    }
  }
}

TEST(Reproduction, StreamSizeStopsAtTheFinalBlock) {
  Bytes stream = zlibDeflate(vxcodec::test::wordy(5000, 4), 6);
  size_t size = stream.size();
  // Bytes after the final block must be neither counted nor refused.
  stream.insert(stream.end(), {1, 2, 3, 4});
  std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), 1 << 20);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->streamSize, size);
  // The limit is one byte below the 5000 raw bytes, so the stream is refused although it is valid.
  EXPECT_FALSE(reproduce(stream.data(), stream.size(), 4999));
}

// Each case damages a valid stream; inflaters refuse all of them.
TEST(Reproduction, InvalidStreamsAreRefused) {
  const Bytes good = zlibDeflate(vxcodec::test::wordy(20000, 5), 6);
  struct Case {
    const char* name;
    Bytes stream;
  };
  Bytes badType = good;
  // Sets bits 1 and 2, the type, and leaves the final flag in bit 0 alone.
  badType[0] |= 6;  // block type 3
  Bytes truncated(good.begin(), good.begin() + ptrdiff_t(good.size() / 2));
  Bytes noEnd(good.begin(), good.end() - 1);
  // Stored: length and its complement disagree.
  Bytes stored = {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b', 'c', 'd', 'e'};
  // The length is 5 and its complement 0xFFFA; the change makes that 0xFFFB, which would fit a
  // length of 4.
  Bytes badStored = stored;
  badStored[3] = 0xFB;
  // Fixed: a match before the start (distance 1 at position 0).
  Bytes farMatch = {0x03, 0x02, 0x00};
  // In farMatch the first three bits say final and fixed, the next seven are 0000001, symbol 257
  // for length 3, and five zero bits give distance 1. No raw bytes exist yet, so the distance
  // check refuses it.
  const Case cases[] = {{"block type 3", badType},          {"half a stream", truncated},         {"no end", noEnd},
                        {"stored length check", badStored}, {"match before the start", farMatch}, {"empty", {}}};
  // The undamaged stored stream is accepted, so its damaged copy can only fail for the changed
  // byte.
  EXPECT_TRUE(reproduce(stored.data(), stored.size(), 100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(reproduce(c.stream.data(), c.stream.size(), 1 << 20));
  }
}

}  // namespace
}  // namespace vxcodec::deflate::test
