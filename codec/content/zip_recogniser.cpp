// Zip and jar archives: each deflated entry's data is a region, found through the central
// directory (whose sizes hold also where the local header defers them to a data descriptor), or,
// without one, by walking local headers that give their sizes. Encrypted entries, zip64 and
// entries whose local header disagrees with the directory stay verbatim.
#include <algorithm>

#include "codec/content/regions.h"
#include "codec/little_endian.h"

namespace vxcodec::content {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEndOfDirectory = 0x06054b50;
constexpr uint64_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr uint16_t kDeflated = 8, kEncrypted = 1, kDeferredSizes = 8;

struct Entry {
  uint64_t header;
  uint16_t method, flags;
  uint32_t crc;
  uint64_t compressedSize;
};

// The entry's data, when its local header is where the entry says and agrees with it.
void addEntry(const uint8_t* data, uint64_t size, const Entry& e, std::vector<Region>& out) {
  if (e.method != kDeflated || (e.flags & kEncrypted) || e.compressedSize == 0xffffffff) return;
  if (e.header > size || size - e.header < kLocalSize || loadLe32(data + e.header) != kLocalHeader) return;
  const uint8_t* local = data + e.header;
  if (loadLe16(local + 8) != kDeflated) return;
  uint64_t start = e.header + kLocalSize + loadLe16(local + 26) + loadLe16(local + 28);
  if (start > size || e.compressedSize > size - start) return;
  out.push_back({Wrapping::kRawDeflate, start, e.compressedSize, RawCheck::kCrc32, e.crc});
}

bool fromCentralDirectory(const uint8_t* data, uint64_t size, std::vector<Region>& out) {
  if (size < kEndSize) return false;
  uint64_t lowest = size - kEndSize - std::min<uint64_t>(size - kEndSize, 0xffff);
  for (uint64_t end = size - kEndSize + 1; end-- > lowest;) {
    const uint8_t* e = data + end;
    if (loadLe32(e) != kEndOfDirectory || end + kEndSize + loadLe16(e + 20) != size) continue;
    uint64_t count = loadLe16(e + 10), dirSize = loadLe32(e + 12), dirStart = loadLe32(e + 16);
    if (count == 0xffff || dirStart > end || dirSize > end - dirStart) return false;
    std::vector<Region> entries;
    for (uint64_t at = dirStart, i = 0; i < count; ++i) {
      if (dirStart + dirSize - at < kCentralSize) return false;
      const uint8_t* c = data + at;
      if (loadLe32(c) != kCentralHeader) return false;
      Entry entry{loadLe32(c + 42), loadLe16(c + 10), loadLe16(c + 8), loadLe32(c + 16), loadLe32(c + 20)};
      addEntry(data, size, entry, entries);
      at += kCentralSize + loadLe16(c + 28) + loadLe16(c + 30) + loadLe16(c + 32);
    }
    out.insert(out.end(), entries.begin(), entries.end());
    return true;
  }
  return false;
}

void fromLocalHeaders(const uint8_t* data, uint64_t size, std::vector<Region>& out) {
  for (uint64_t at = 0; size - at >= kLocalSize && loadLe32(data + at) == kLocalHeader;) {
    const uint8_t* h = data + at;
    Entry entry{at, loadLe16(h + 8), loadLe16(h + 6), loadLe32(h + 14), loadLe32(h + 18)};
    if (entry.flags & kDeferredSizes) return;
    uint64_t next = at + kLocalSize + loadLe16(h + 26) + loadLe16(h + 28) + entry.compressedSize;
    if (next > size) return;
    addEntry(data, size, entry, out);
    at = next;
  }
}

class ZipRecogniser : public Recogniser {
 public:
  void find(const uint8_t* data, uint64_t size, std::vector<Region>& out) const override {
    if (!fromCentralDirectory(data, size, out)) fromLocalHeaders(data, size, out);
  }
};

}  // namespace

std::unique_ptr<Recogniser> makeZipRecogniser() { return std::make_unique<ZipRecogniser>(); }

}  // namespace vxcodec::content
