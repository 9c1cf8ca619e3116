// A PNG file: the signature at the start, then chunks up to IEND, each with a good CRC. Its IDAT
// chunks, which must follow each other, make one region.
#include <zlib.h>

#include "codec/content/png_chunks.h"
#include "codec/content/regions.h"

namespace vxcodec::content {

namespace {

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
    out.push_back({Wrapping::kPngImage, first, last - first, RawCheck::kNone, 0});
  }
};

}  // namespace

std::unique_ptr<Recogniser> makePngRecogniser() { return std::make_unique<PngRecogniser>(); }

}  // namespace vxcodec::content
