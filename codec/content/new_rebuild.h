// The decoder's end of the inner delta: takes the expanded new content in order and writes the new
// file, copying what lies between regions and making each region's stream again on the fly.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "codec/content/layout.h"
#include "codec/content/stream_batch.h"
#include "codec/deflate/deflate_reproduction.h"

namespace vxcodec::content {

class NewRebuild : public OutputStream {
 public:
  // `layout` holds the new table and behind it the regions' extras; `recipes` their recipes.
  NewRebuild(ByteSource& layout, ByteSource& recipes, uint64_t newSize, OutputStream& out);
  ~NewRebuild() override;
  void write(const uint8_t* data, size_t n) override;
  // Throws DecodeError unless the expanded content ended exactly where the layout does.
  void finish();

  // Memory at most, whatever the layout.
  static size_t memoryBound();

 private:
  class RegionWriter;
  void advance();
  void nextRegion();
  bool joinBatch();

  SourceReader table_, extras_;
  ByteSource& recipes_;
  OutputStream& out_;
  uint64_t newSize_, written_ = 0, regionsLeft_ = 0, recipeAt_ = 0;
  enum class Phase { kGap, kStream, kTail } phase_ = Phase::kGap;
  uint64_t left_ = 0;  // of the current gap, stream (its inflated bytes) or tail
  TableEntry entry_{};
  NewExtras extras_entry_{};
  std::unique_ptr<RegionWriter> region_;
  std::optional<StreamBatch> batch_;
  bool batched_ = false;  // the current region goes to batch_
};

}  // namespace vxcodec::content
