/*
 * Writes and reads the tables that describe a content delta's regions. The write functions append
 * varints and single bytes to a byte string; the read functions take the same fields in the same
 * order through a buffered reader, so a change to one side needs its match on the other. The
 * readers check ranges as they go and throw DecodeError, so later arithmetic works on bounded
 * numbers.
 */
#include "codec/content/layout.h"

#include <algorithm>
#include <cstring>

#include "codec/content/png_chunks.h"
#include "codec/content/png_rows.h"
#include "codec/varint.h"

namespace vxcodec::content {

void writeTable(const std::vector<TableEntry>& entries, std::vector<uint8_t>& out) {
  putVarint(out, entries.size());
  for (const TableEntry& e : entries) {
    out.push_back(uint8_t(e.wrapping));
    putVarint(out, e.gap);
    putVarint(out, e.size);
    putVarint(out, e.rawSize);
    if (e.wrapping != Wrapping::kPngImage) continue;
    putVarint(out, e.rowBytes);
    // The pixel size is left out when rowBytes is 0, and readEntry stops at that 0 likewise.
    if (e.rowBytes) out.push_back(uint8_t(e.pixelBytes));
  }
}

void writeExtras(Wrapping wrapping, const NewExtras& extras, const std::vector<uint32_t>& chunkLengths,
                 std::vector<uint8_t>& out) {
  putVarint(out, extras.recipeSize);
  if (wrapping != Wrapping::kPngImage) return;
  out.insert(out.end(), extras.zlibHeader, extras.zlibHeader + 2);
  putVarint(out, chunkLengths.size());
  for (uint32_t length : chunkLengths) putVarint(out, length);
}

size_t SourceReader::read(uint8_t* out, size_t n) {
  // Refills only once the buffer is drained, so a call may return less than asked: with 10 bytes
  // left, a request for 100 gets 10. Only 0 means the end.
  if (used_ == filled_) {
    if (at_ == end_) return 0;
    filled_ = size_t(std::min<uint64_t>(sizeof buffer_, end_ - at_));
    source_.readAt(at_, buffer_, filled_);
    at_ += filled_;
    used_ = 0;
  }
  n = std::min(n, filled_ - used_);
  std::memcpy(out, buffer_ + used_, n);
  used_ += n;
  return n;
}

uint8_t SourceReader::byte() {
  uint8_t b;
  if (read(&b, 1) != 1) throw DecodeError("content delta table is truncated");
  return b;
}

uint64_t SourceReader::varint() {
  if (std::optional<uint64_t> v = getVarint([this] { return byte(); })) return *v;
  throw DecodeError("content delta table has a malformed number");
}

TableEntry readEntry(SourceReader& in) {
  uint8_t wrapping = in.byte();
  if (wrapping >= kWrappingCount) throw DecodeError("content delta region of unknown kind");
  // Braces evaluate their items left to right, which is what reads gap, size and rawSize in the
  // order written.
  TableEntry e{Wrapping(wrapping), in.varint(), in.varint(), in.varint()};
  if (e.gap > kMaxRawSize || e.size > kMaxRawSize || e.rawSize > kMaxRawSize)
    throw DecodeError("content delta region out of range");
  if (e.wrapping != Wrapping::kPngImage) return e;
  uint64_t rowBytes = in.varint();
  if (rowBytes == 0) return e;
  uint8_t pixelBytes = in.byte();
  // Each row is stored with one filter byte before it, so rowBytes 300 allows a rawSize of 3010
  // for ten rows. The rowBytes limit must be tested first: it keeps rowBytes + 1 from wrapping to
  // a zero divisor.
  if (rowBytes > kMaxRowBytes || pixelBytes == 0 || pixelBytes > 8 || e.rawSize % (rowBytes + 1) != 0)
    throw DecodeError("image rows out of range");
  e.rowBytes = uint32_t(rowBytes);
  e.pixelBytes = pixelBytes;
  return e;
}

NewExtras readExtras(SourceReader& in, const TableEntry& entry) {
  NewExtras x;
  x.recipeSize = in.varint();
  if (x.recipeSize > kMaxRawSize) throw DecodeError("content delta recipe out of range");
  if (entry.wrapping != Wrapping::kPngImage) return x;
  x.zlibHeader[0] = in.byte();
  x.zlibHeader[1] = in.byte();
  x.chunkCount = in.varint();
  // Every chunk costs at least its framing, so the region's size caps the count. The lengths stay
  // unread: the caller must take chunkCount of them before the next region's extras.
  if (x.chunkCount == 0 || x.chunkCount > entry.size / png::kChunkFraming)
    throw DecodeError("image data chunks out of range");
  return x;
}

uint32_t readChunkLength(SourceReader& in) {
  uint64_t length = in.varint();
  if (length > png::kMaxChunkLength) throw DecodeError("image data chunk out of range");
  return uint32_t(length);
}

}  // namespace vxcodec::content
