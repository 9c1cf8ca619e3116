// Files that are compressed streams themselves: gzip members one after another from the start of
// the file (each member's deflate body a region, checked against the member's CRC-32 and size), and
// a zlib stream at the start of the file (its deflate body a region, checked against its Adler-32).
#include "codec/content/inflater.h"
#include "codec/content/png_chunks.h"
#include "codec/content/regions.h"
#include "codec/little_endian.h"

namespace vxcodec::content {

namespace {

constexpr uint64_t kMaxRaw = uint64_t(1) << 32;

// The end of a gzip member's header at `at`, or 0 when it is none this reads.
uint64_t gzipBody(const uint8_t* data, uint64_t size, uint64_t at) {
  enum : uint8_t { kHeaderCrc = 2, kExtra = 4, kName = 8, kComment = 16, kReserved = 0xe0 };
  if (size - at < 10 || data[at] != 0x1f || data[at + 1] != 0x8b || data[at + 2] != 8) return 0;
  uint8_t flags = data[at + 3];
  if (flags & kReserved) return 0;
  uint64_t p = at + 10;
  if (flags & kExtra) {
    if (size - p < 2 || loadLe16(data + p) > size - p - 2) return 0;
    p += 2 + loadLe16(data + p);
  }
  for (uint8_t text : {kName, kComment}) {
    if (!(flags & text)) continue;
    while (p < size && data[p]) ++p;
    if (p++ == size) return 0;
  }
  if (flags & kHeaderCrc) p += 2;
  return p < size ? p : 0;
}

class GzipRecogniser : public Recogniser {
 public:
  void find(const uint8_t* data, uint64_t size, std::vector<Region>& out) const override {
    for (uint64_t at = 0; at < size;) {
      uint64_t body = gzipBody(data, size, at);
      if (!body) return;
      auto end = findStreamEnd(data + body, size - body, kMaxRaw);
      if (!end || size - body - end->size < 8) return;
      const uint8_t* trailer = data + body + end->size;
      if (loadLe32(trailer) != end->crc32 || loadLe32(trailer + 4) != uint32_t(end->rawSize)) return;
      out.push_back({Wrapping::kRawDeflate, body, end->size, RawCheck::kCrc32, end->crc32});
      at = body + end->size + 8;
    }
  }
};

class ZlibRecogniser : public Recogniser {
 public:
  void find(const uint8_t* data, uint64_t size, std::vector<Region>& out) const override {
    if (size < 6 || !png::isZlibHeader(data[0], data[1])) return;
    auto end = findStreamEnd(data + 2, size - 2, kMaxRaw);
    if (!end || size - 2 - end->size < 4 || png::loadBe32(data + 2 + end->size) != end->adler32) return;
    out.push_back({Wrapping::kRawDeflate, 2, end->size, RawCheck::kAdler32, end->adler32});
  }
};

}  // namespace

std::unique_ptr<Recogniser> makeGzipRecogniser() { return std::make_unique<GzipRecogniser>(); }
std::unique_ptr<Recogniser> makeZlibRecogniser() { return std::make_unique<ZlibRecogniser>(); }

}  // namespace vxcodec::content
