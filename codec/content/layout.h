// The tables of a content delta (docs/delta-format.md, "Content deltas"): where each side's
// regions are, and what the new side needs to make its streams again. The encoder writes them into
// byte strings; the decoder reads them back from scratch files, a field at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/content/regions.h"
#include "codec/delta.h"

namespace vxcodec::content {

constexpr uint64_t kMaxRegions = 1 << 16;  // on each side
constexpr uint64_t kMaxRawSize = uint64_t(1) << 40;

// A region as both sides' tables give it: what precedes it since the previous region's end, its
// bytes in the file and its inflated size.
struct TableEntry {
  Wrapping wrapping;
  uint64_t gap, size, rawSize;
  uint32_t rowBytes = 0, pixelBytes = 0;  // PNG image data only: see Region
};

// Of a new region only: its recipe's size and, for PNG image data, the zlib header and the chunks'
// data lengths (which the decoder reads one at a time, as it makes the chunks).
struct NewExtras {
  uint64_t recipeSize = 0;
  uint8_t zlibHeader[2] = {};
  uint64_t chunkCount = 0;
};

void writeTable(const std::vector<TableEntry>& entries, std::vector<uint8_t>& out);
void writeExtras(Wrapping wrapping, const NewExtras& extras, const std::vector<uint32_t>& chunkLengths,
                 std::vector<uint8_t>& out);

// Reads a scratch file's bytes in order, through a small buffer.
class SourceReader : public InputStream {
 public:
  SourceReader(ByteSource& source, uint64_t from, uint64_t to) : source_(source), at_(from), end_(to) {}
  size_t read(uint8_t* out, size_t n) override;
  uint8_t byte();
  uint64_t varint();
  uint64_t position() const { return at_ - (filled_ - used_); }
  bool atEnd() const { return used_ == filled_ && at_ == end_; }

 private:
  ByteSource& source_;
  uint64_t at_, end_;
  uint8_t buffer_[4096];
  size_t used_ = 0, filled_ = 0;
};

// Reads a table entry, checking what can be checked without the file: a known wrapping, sizes
// within the limits.
TableEntry readEntry(SourceReader& in);
NewExtras readExtras(SourceReader& in, const TableEntry& entry);
uint32_t readChunkLength(SourceReader& in);

}  // namespace vxcodec::content
