#include "codec/content/new_rebuild.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "codec/content/png_chunks.h"
#include "codec/content/png_rows.h"

namespace vxcodec::content {

namespace {

// Where a stream's bytes go: straight into the file, or, for PNG image data, into IDAT chunks
// whose lengths the layout gives and whose CRCs are computed here. Counts them against the region.
class FramedOutput : public OutputStream {
 public:
  FramedOutput(OutputStream& out, SourceReader& extras, const TableEntry& entry, uint64_t chunkCount)
      : out_(out),
        extras_(extras),
        size_(entry.size),
        png_(entry.wrapping == Wrapping::kPngImage),
        chunksLeft_(chunkCount) {}
  void write(const uint8_t* data, size_t n) override {
    if (!png_) return emit(data, n);
    while (n) {
      if (!open_) openChunk();
      size_t take = size_t(std::min<uint64_t>(n, left_));
      crc_ = uint32_t(crc32(crc_, data, uInt(take)));
      emit(data, take);
      data += take;
      n -= take;
      left_ -= take;
      if (left_ == 0) closeChunk();
    }
  }
  void finish() {
    while (png_ && chunksLeft_) {
      openChunk();
      if (left_) throw DecodeError("image data ends before its chunks");
      closeChunk();
    }
    if (open_ || made_ != size_) throw DecodeError("rebuilt stream does not fill its region");
  }

 private:
  void emit(const uint8_t* data, size_t n) {
    if (n > size_ - made_) throw DecodeError("rebuilt stream runs past its region");
    made_ += n;
    out_.write(data, n);
  }
  void openChunk() {
    if (chunksLeft_ == 0) throw DecodeError("image data runs past its chunks");
    --chunksLeft_;
    left_ = readChunkLength(extras_);
    uint8_t head[8];
    png::storeBe32(head, uint32_t(left_));
    std::memcpy(head + 4, png::kImageData, 4);
    emit(head, 8);
    crc_ = uint32_t(crc32(0, png::kImageData, 4));
    open_ = true;
    if (left_ == 0) closeChunk();
  }
  void closeChunk() {
    uint8_t tail[4];
    png::storeBe32(tail, crc_);
    emit(tail, 4);
    open_ = false;
  }

  OutputStream& out_;
  SourceReader& extras_;
  uint64_t size_, made_ = 0;
  bool png_, open_ = false;
  uint64_t chunksLeft_, left_ = 0;
  uint32_t crc_ = 0;
};

}  // namespace

// One region's stream being made: its recipe, the rebuilder, the framing around it.
class NewRebuild::RegionWriter : public OutputStream {
 public:
  RegionWriter(ByteSource& recipes, uint64_t recipeAt, OutputStream& out, SourceReader& extras, const TableEntry& entry,
               const NewExtras& x)
      : recipe_(recipes, recipeAt, recipeAt + x.recipeSize),
        framed_(out, extras, entry, x.chunkCount),
        png_(entry.wrapping == Wrapping::kPngImage) {
    if (png_) framed_.write(x.zlibHeader, 2);
    rebuilder_ = std::make_unique<deflate::Rebuilder>(recipe_, framed_);
    if (entry.rowBytes)
      rows_ = std::make_unique<RowFilter>(RowFilter::Direction::kToFiltered, entry.rowBytes, entry.pixelBytes, *this);
  }
  // The expanded form's bytes: plain pixel rows go through the row filter first.
  void take(const uint8_t* data, size_t n) {
    if (rows_)
      rows_->write(data, n);
    else
      write(data, n);
  }
  // The inflated stream's bytes.
  void write(const uint8_t* raw, size_t n) override {
    rebuilder_->write(raw, n);
    if (png_) adler_ = adler32(adler_, raw, uInt(n));
  }
  void finish() {
    rebuilder_->finish();
    if (!recipe_.atEnd()) throw DecodeError("recipe is longer than its stream needs");
    if (png_) {
      uint8_t check[4];
      png::storeBe32(check, uint32_t(adler_));
      framed_.write(check, 4);
    }
    framed_.finish();
  }

 private:
  SourceReader recipe_;
  FramedOutput framed_;
  bool png_;
  uLong adler_ = adler32(0, nullptr, 0);
  std::unique_ptr<deflate::Rebuilder> rebuilder_;
  std::unique_ptr<RowFilter> rows_;
};

// The batch is let go before a region's own rebuilder is made: one or the other at a time, and
// zlib's probe beside the batch.
size_t NewRebuild::memoryBound() {
  return sizeof(NewRebuild) + sizeof(RegionWriter) + RowFilter::memoryBound() +
         std::max(deflate::kRebuilderMemoryBound, StreamBatch::memoryBound() + deflate::kPureRebuilderMemoryBound);
}

namespace {

// The extras start behind the table: one pass over it finds where.
uint64_t tableEnd(ByteSource& layout) {
  SourceReader scan(layout, 0, layout.size());
  uint64_t count = scan.varint();
  if (count > kMaxRegions) throw DecodeError("content delta has too many new regions");
  for (uint64_t i = 0; i < count; ++i) readEntry(scan);
  return scan.position();
}

}  // namespace

NewRebuild::NewRebuild(ByteSource& layout, ByteSource& recipes, uint64_t newSize, OutputStream& out)
    : table_(layout, 0, layout.size()),
      extras_(layout, tableEnd(layout), layout.size()),
      recipes_(recipes),
      out_(out),
      newSize_(newSize) {
  regionsLeft_ = table_.varint();
  nextRegion();
  advance();
}

NewRebuild::~NewRebuild() = default;

void NewRebuild::nextRegion() {
  if (regionsLeft_ == 0) {
    if (batch_) batch_->flush();
    phase_ = Phase::kTail;
    left_ = newSize_ - written_;
    return;
  }
  --regionsLeft_;
  entry_ = readEntry(table_);
  extras_entry_ = readExtras(extras_, entry_);
  if (entry_.gap > newSize_ - written_ || entry_.size > newSize_ - written_ - entry_.gap)
    throw DecodeError("new region outside the new content");
  if (extras_entry_.recipeSize > recipes_.size() - recipeAt_) throw DecodeError("recipe outside the recipes");
  batched_ = joinBatch();
  phase_ = Phase::kGap;
  left_ = entry_.gap;
}

// A small raw deflate region joins the batch; any other region has what the batch holds written
// first, to keep the order.
bool NewRebuild::joinBatch() {
  std::vector<uint8_t> recipe;
  if (entry_.wrapping == Wrapping::kRawDeflate &&
      StreamBatch::takes(entry_.gap, entry_.rawSize, entry_.size, extras_entry_.recipeSize)) {
    recipe.resize(size_t(extras_entry_.recipeSize));
    recipes_.readAt(recipeAt_, recipe.data(), recipe.size());
  }
  // A stream of several segments makes them on threads of its own, outside the batch.
  if (recipe.empty() || !deflate::oneSegment(recipe.data(), recipe.size())) {
    if (batch_) batch_->flush();
    batch_.reset();
    return false;
  }
  std::optional<deflate::Params> zlib = deflate::zlibRecipe(recipe.data(), recipe.size());
  if (!batch_) batch_.emplace(out_);
  batch_->add(zlib, std::move(recipe), entry_.gap, entry_.rawSize, entry_.size);
  return true;
}

// Moves past what is complete: a gap copied, a stream whose inflated bytes are all in.
void NewRebuild::advance() {
  for (;;) {
    if (phase_ == Phase::kGap && left_ == 0) {
      written_ += entry_.gap;
      if (!batched_)
        region_ = std::make_unique<RegionWriter>(recipes_, recipeAt_, out_, extras_, entry_, extras_entry_);
      recipeAt_ += extras_entry_.recipeSize;
      phase_ = Phase::kStream;
      left_ = entry_.rawSize;
    } else if (phase_ == Phase::kStream && left_ == 0) {
      if (region_) region_->finish();
      region_.reset();
      written_ += entry_.size;
      nextRegion();
    } else {
      return;
    }
  }
}

void NewRebuild::write(const uint8_t* data, size_t n) {
  while (n) {
    size_t take = size_t(std::min<uint64_t>(n, left_));
    if (take == 0) throw DecodeError("expanded new content runs past its layout");
    if (batched_ && phase_ != Phase::kTail)
      batch_->append(data, take);
    else if (phase_ == Phase::kStream)
      region_->take(data, take);
    else
      out_.write(data, take);
    data += take;
    n -= take;
    left_ -= take;
    advance();
  }
}

void NewRebuild::finish() {
  if (phase_ != Phase::kTail || left_ != 0) throw DecodeError("expanded new content ends before its layout");
  if (recipeAt_ != recipes_.size()) throw DecodeError("recipes left over behind the last region");
  if (!extras_.atEnd()) throw DecodeError("new layout has bytes behind its regions");
}

}  // namespace vxcodec::content
