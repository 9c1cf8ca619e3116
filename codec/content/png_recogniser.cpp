// A PNG file: the signature at the start, then chunks up to IEND, each with a good CRC. Its IDAT
// chunks, which must follow each other, make one region.
#include <zlib.h>

#include <algorithm>

#include "codec/content/png_chunks.h"
#include "codec/content/png_rows.h"
#include "codec/content/regions.h"

namespace vxcodec::content {

namespace {

// From the header chunk, which must come first: the rows' shape, for a non-interlaced image of a
// known colour type and depth.
void rowShape(const uint8_t* chunk, Region& r) {
  if (png::loadBe32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return;
  const uint8_t* h = chunk + 8;
  uint64_t width = png::loadBe32(h);
  unsigned depth = h[8], colour = h[9], interlaced = h[12];
  static const unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  if (colour > 6 || !kChannels[colour] || interlaced || h[10] || h[11]) return;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return;
  uint64_t bits = width * kChannels[colour] * depth, rowBytes = (bits + 7) / 8;
  if (width == 0 || rowBytes > kMaxRowBytes) return;
  r.rowBytes = uint32_t(rowBytes);
  r.pixelBytes = std::max(1u, kChannels[colour] * depth / 8);
}

class PngRecogniser : public Recogniser {
 public:
  void find(const uint8_t* data, uint64_t size, std::vector<Region>& out) const override {
    if (size < sizeof png::kSignature || std::memcmp(data, png::kSignature, sizeof png::kSignature) != 0) return;
    uint64_t first = 0, last = 0;  // the run of IDAT chunks, [first, last)
    bool ended = false;
    for (uint64_t at = sizeof png::kSignature; !ended;) {
      if (size - at < png::kChunkFraming) return;
      uint32_t length = png::loadBe32(data + at);
      if (length > png::kMaxChunkLength || length > size - at - png::kChunkFraming) return;
      const uint8_t* type = data + at + 4;
      uint32_t crc = uint32_t(crc32(0, type, 4 + length));
      if (crc != png::loadBe32(type + 4 + length)) return;
      if (png::isImageData(type)) {
        if (last != 0 && last != at) return;  // a second run
        if (last == 0) first = at;
        last = at + png::kChunkFraming + length;
      }
      ended = std::memcmp(type, "IEND", 4) == 0;
      at += png::kChunkFraming + length;
    }
    if (last == 0) return;
    Region r{Wrapping::kPngImage, first, last - first, RawCheck::kNone, 0};
    rowShape(data + sizeof png::kSignature, r);
    out.push_back(r);
  }
};

}  // namespace

std::unique_ptr<Recogniser> makePngRecogniser() { return std::make_unique<PngRecogniser>(); }

}  // namespace vxcodec::content
