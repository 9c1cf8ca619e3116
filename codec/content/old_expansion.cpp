/*
 * Presents the old file with its regions inflated as one continuous byte source. The constructor
 * walks the table once, sends inflated bytes to a scratch output and records pieces that map
 * expanded offsets to either the old file or the scratch file. Reads then find the piece holding
 * an offset and go on through its successors.
 */
#include "codec/content/old_expansion.h"

#include <algorithm>

#include "codec/content/inflate_batch.h"
#include "codec/content/inflater.h"
#include "codec/content/png_rows.h"

namespace vxcodec::content {

size_t ExpandedOld::memoryBound() { return sizeof(ExpandedOld) + sizeof(Piece) * (2 * kMaxRegions + 1); }

size_t ExpandedOld::inflatingMemoryBound() {
  return RowFilter::memoryBound() + kInflaterMemoryBound + InflateBatch::memoryBound();
}

ExpandedOld::ExpandedOld(ByteSource& old, SourceReader& table, OutputStream& inflatedOut, ByteSource& inflated)
    : old_(old), inflated_(inflated) {
  uint64_t count = table.varint();
  if (count > kMaxRegions) throw DecodeError("content delta has too many old regions");
  pieces_.reserve(size_t(2 * count + 1));
  // at counts old file bytes, made scratch bytes and size_ expanded bytes. For a 1000-byte file
  // with gap 100, size 50 and rawSize 200, the pieces start at 0, 100 and 300, the last one reads
  // from 150, and size_ ends at 1150.
  uint64_t at = 0, made = 0;
  InflateBatch batch(old, inflatedOut);
  for (uint64_t i = 0; i < count; ++i) {
    TableEntry e = readEntry(table);
    if (e.gap > old.size() - at || e.size > old.size() - at - e.gap)
      throw DecodeError("old region outside the old content");
    if (e.gap) pieces_.push_back({size_, at, false});
    size_ += e.gap;
    at += e.gap;
    // Small regions are inflated a batch at a time, checked when the batch is.
    uint64_t raw = e.rawSize;
    if (!e.rowBytes && InflateBatch::takes(e.size, e.rawSize)) {
      batch.add(e.wrapping, at, e.size, e.rawSize);
    } else if (e.rowBytes) {
      // Held regions must reach the scratch output before this one, or the offsets in made would
      // point at the wrong bytes.
      batch.flush();
      RowFilter plain(RowFilter::Direction::kToPlain, e.rowBytes, e.pixelBytes, inflatedOut);
      raw = inflateRegion(old, e.wrapping, at, e.size, e.rawSize, plain);
    } else {
      batch.flush();
      raw = inflateRegion(old, e.wrapping, at, e.size, e.rawSize, inflatedOut);
    }
    if (raw != e.rawSize) throw DecodeError("old region inflates to another size");
    // Empty pieces are left out, so starts strictly increase, as readAt's search and piece ends
    // need.
    if (raw) pieces_.push_back({size_, made, true});
    size_ += raw;
    made += raw;
    at += e.size;
  }
  batch.flush();
  if (!table.atEnd()) throw DecodeError("old table has bytes behind its regions");
  if (at < old.size()) pieces_.push_back({size_, at, false});
  size_ += old.size() - at;
}

void ExpandedOld::readAt(uint64_t offset, uint8_t* out, size_t n) {
  // Finds the last piece starting at or before offset: with starts 0, 100 and 300, offset 250
  // gives the one at 100.
  auto piece =
      std::upper_bound(pieces_.begin(), pieces_.end(), offset, [](uint64_t o, const Piece& p) { return o < p.start; }) -
      1;
  while (n) {
    uint64_t end = piece + 1 == pieces_.end() ? size_ : piece[1].start;
    size_t take = size_t(std::min<uint64_t>(n, end - offset));
    uint64_t from = piece->from + (offset - piece->start);
    (piece->inflated ? inflated_ : old_).readAt(from, out, take);
    out += take;
    n -= take;
    offset += take;
    ++piece;
  }
}

}  // namespace vxcodec::content
