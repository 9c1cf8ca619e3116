// Where a file holds deflate streams, found by the structure of the container around them. A
// recogniser is strict: what it is unsure of stays verbatim bytes of the file.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace vxcodec::content {

// How a region's bytes carry its deflate stream.
enum class Wrapping : uint8_t {
  kRawDeflate = 0,  // the region is one deflate stream, nothing else (zip entry, gzip member body)
  kPngImage = 1,    // the region is a PNG's run of IDAT chunks: their data is one zlib stream
};
constexpr uint8_t kWrappingCount = 2;

// What the inflated bytes must give, where the container says (checked when a region is taken).
enum class RawCheck : uint8_t { kNone, kCrc32, kAdler32 };

struct Region {
  Wrapping wrapping = Wrapping::kRawDeflate;
  uint64_t offset = 0, size = 0;  // the bytes of the file it covers
  RawCheck check = RawCheck::kNone;
  uint32_t checkValue = 0;
  // PNG image data of a non-interlaced image: bytes of a row (without its filter type byte) and of
  // a pixel; rowBytes 0 where the rows are not seen as pixels.
  uint32_t rowBytes = 0, pixelBytes = 0;
};

class Recogniser {
 public:
  virtual ~Recogniser() = default;
  // Appends the regions this kind of container has in `data`, in any order.
  virtual void find(const uint8_t* data, uint64_t size, std::vector<Region>& out) const = 0;
};

std::unique_ptr<Recogniser> makePngRecogniser();
std::unique_ptr<Recogniser> makeZipRecogniser();
std::unique_ptr<Recogniser> makeGzipRecogniser();
std::unique_ptr<Recogniser> makeZlibRecogniser();

// Every recogniser's regions, ascending; of regions that overlap, the one starting first is kept.
std::vector<Region> findRegions(const uint8_t* data, uint64_t size);

}  // namespace vxcodec::content
