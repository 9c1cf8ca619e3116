// The recognisers find the deflate streams of well-formed containers, and nothing in damaged or
// unusual ones.
#include <gtest/gtest.h>

#include <functional>

#include "codec/content/regions.h"
#include "codec/content/tests/containers.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

using content::Wrapping;

Bytes image() { return makePng(20, 10, wordy(20 * 10 * 4, 1), 100, 9, 5); }

std::vector<ZipEntry> entries() {
  // b is stored, not deflated, so a well-formed zip of these gives two regions, not three.
  return {{"a", wordy(500, 1), true}, {"b", wordy(300, 2), false}, {"c", wordy(700, 3), true}};
}

Bytes twoMembers() {
  // Window bits 31 make zlib write a gzip header and trailer; each member must come out as its own
  // region.
  Bytes a = deflateBytes(wordy(900, 4), 6, 31), b = deflateBytes(wordy(400, 5), 1, 31);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  std::function<Bytes()> file;
  size_t regions;
  // Compared on the regions found, so it has no effect in rows that expect none.
  Wrapping wrapping;
};

const Case kCases[] = {
    {"png", image, 1, Wrapping::kPngImage},
    {"png with a bad CRC",
     [] {
       Bytes b = image();
       // Signature and IHDR take 8 + 25 = 33 bytes, so byte 40 belongs to the second chunk and is
       // covered by its CRC.
       b[40] ^= 1;  // inside the text chunk
       return b;
     },
     0, Wrapping::kPngImage},
    {"png cut short",
     [] {
       Bytes b = image();
       b.resize(b.size() - 5);
       return b;
     },
     0, Wrapping::kPngImage},
    {"zip", [] { return makeZip(entries(), false); }, 2, Wrapping::kRawDeflate},
    {"zip with data descriptors", [] { return makeZip(entries(), true); }, 2, Wrapping::kRawDeflate},
    {"zip without its directory",
     [] {
       Bytes b = makeZip(entries(), false);
       // Without this record the directory cannot be found; the walk over local headers still
       // gives both entries, as these headers carry their sizes.
       b[b.size() - 22] = 'X';  // the end of directory record's signature
       return b;
     },
     2, Wrapping::kRawDeflate},
    {"zip with an encrypted entry",
     [] {
       Bytes b = makeZip({{"a", wordy(500, 1), true}}, false);
       // Back over the end record (22), the fixed central header (46) and the one-letter name.
       // Only the directory's flag is then set: the local header still looks plain, so a readable
       // directory must rule out the fallback walk.
       size_t central = b.size() - 22 - 46 - 1;
       b[central + 8] |= 1;
       return b;
     },
     0, Wrapping::kRawDeflate},
    {"gzip members", twoMembers, 2, Wrapping::kRawDeflate},
    {"gzip with a wrong size",
     [] {
       Bytes b = deflateBytes(wordy(900, 4), 6, 31);
       // The size field is little-endian, so its last byte turns 900 into 900 + 2^24.
       b.back() ^= 1;
       return b;
     },
     0, Wrapping::kRawDeflate},
    {"zlib", [] { return deflateBytes(wordy(900, 6), 6, 15); }, 1, Wrapping::kRawDeflate},
    {"zlib with a wrong Adler-32",
     [] {
       Bytes b = deflateBytes(wordy(900, 6), 6, 15);
       b.back() ^= 1;
       return b;
     },
     0, Wrapping::kRawDeflate},
    {"text", [] { return wordy(3000, 7); }, 0, Wrapping::kRawDeflate},
    {"noise", [] { return randomBytes(3000, 8); }, 0, Wrapping::kRawDeflate},
};

TEST(Regions, FoundByStructureAndOnlyWhereWellFormed) {
  for (const Case& c : kCases) {
    Bytes file = c.file();
    std::vector<content::Region> found = content::findRegions(file.data(), file.size());
    ASSERT_EQ(found.size(), c.regions) << c.name;
    for (const content::Region& r : found) {
      EXPECT_EQ(r.wrapping, c.wrapping) << c.name;
      EXPECT_LE(r.offset + r.size, file.size()) << c.name;
    }
  }
}

TEST(Regions, PngRowsAreSeenForNonInterlacedImagesOnly) {
  Bytes b = image();
  auto found = content::findRegions(b.data(), b.size());
  ASSERT_EQ(found.size(), 1u);
  // 20 pixels of 4 bytes; the filter byte in front of each row is not counted.
  EXPECT_EQ(found[0].rowBytes, 80u);
  EXPECT_EQ(found[0].pixelBytes, 4u);
  b[8 + 8 + 12] = 1;  // interlaced
  // The CRC covers the type and 13 data bytes, 17 from offset 12, and is stored big-endian at 29.
  // Left stale, it would cost the image its region.
  uint32_t crc = uint32_t(crc32(0, b.data() + 12, 17));
  for (int i = 0; i < 4; ++i) b[29 + i] = uint8_t(crc >> (24 - 8 * i));
  found = content::findRegions(b.data(), b.size());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rowBytes, 0u);
}

}  // namespace
}  // namespace vxcodec::test
