// Small old regions inflated on several threads at once: their compressed bytes are read in
// order, their inflated bytes written in order, as inflating them one at a time would.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/content/regions.h"
#include "codec/delta.h"

namespace vxcodec::content {

class InflateBatch {
 public:
  // Compressed and inflated bytes held at once; regions held.
  static constexpr uint64_t kBytes = 1 << 20;
  static constexpr size_t kRegions = 4096;
  static constexpr unsigned kThreads = 8;

  InflateBatch(ByteSource& old, OutputStream& out) : old_(old), out_(out) {}

  // Whether a region with these sizes may join at all.
  static bool takes(uint64_t size, uint64_t rawSize) { return size + rawSize <= kBytes; }
  // The region [offset, offset + size) of the old file joins; it must inflate to rawSize bytes.
  void add(Wrapping wrapping, uint64_t offset, uint64_t size, uint64_t rawSize);
  // Inflates and writes what is held. Throws DecodeError as inflateRegion does, and when a region
  // inflates to another size.
  void flush();

  static size_t memoryBound();

 private:
  struct Region {
    Wrapping wrapping;
    uint64_t at, size, rawSize;
  };
  ByteSource& old_;
  OutputStream& out_;
  std::vector<Region> regions_;
  std::vector<uint8_t> bytes_;  // the regions' compressed bytes, in order
  uint64_t total_ = 0;
};

}  // namespace vxcodec::content
