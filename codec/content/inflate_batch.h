// Small old regions inflated on several threads at once: their compressed bytes are read in
// order, their inflated bytes written in order, as inflating them one at a time would.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/content/gathered_output.h"
#include "codec/content/ordered_work.h"
#include "codec/content/regions.h"
#include "codec/delta.h"

namespace vxcodec::content {

class InflateBatch {
 public:
  // Compressed and inflated bytes held at once; regions held; the largest region that joins.
  static constexpr uint64_t kBytes = 2 << 20;
  static constexpr size_t kRegions = 4096;
  static constexpr uint64_t kLargest = 1 << 20;
  static constexpr unsigned kThreads = 8;
  // The old file is read ahead in pieces of this size, the regions lying close together.
  static constexpr size_t kReadAhead = 256 << 10;

  InflateBatch(ByteSource& old, OutputStream& out) : old_(old), out_(out), work_(kThreads, kBytes, kRegions) {}

  // Whether a region with these sizes may join at all.
  static bool takes(uint64_t size, uint64_t rawSize) { return size + rawSize <= kLargest; }
  // The region [offset, offset + size) of the old file joins; it must inflate to rawSize bytes.
  void add(Wrapping wrapping, uint64_t offset, uint64_t size, uint64_t rawSize);
  // Inflates and writes what is held. Throws DecodeError as inflateRegion does, and when a region
  // inflates to another size.
  void flush() {
    work_.finish();
    out_.flush();
  }

  static size_t memoryBound();

 private:
  class Region;
  void read(uint64_t offset, uint8_t* to, size_t n);

  ByteSource& old_;
  GatheredOutput out_;
  std::vector<uint8_t> ahead_;  // the old file's bytes from aheadAt_ on
  uint64_t aheadAt_ = 0;
  OrderedWork work_;
};

}  // namespace vxcodec::content
