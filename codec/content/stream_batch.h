// Small regions that the linked zlib makes (see deflate::Rebuilder), gathered with the gaps before
// them and made on several threads at once: zip entries are independent streams. Written in file
// order, byte for byte what making them one at a time writes.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/deflate/zlib_predictor.h"
#include "codec/delta.h"

namespace vxcodec::content {

class StreamBatch {
 public:
  // Gaps, raw bytes and rebuilt streams held at once; regions at once.
  static constexpr uint64_t kBytes = 2 << 20;
  static constexpr size_t kRegions = 4096;
  static constexpr unsigned kThreads = 8;

  explicit StreamBatch(OutputStream& out) : out_(out) {}

  // Whether a region with these sizes may join (after a flush, when fits() says no).
  static bool takes(uint64_t gap, uint64_t rawSize, uint64_t size) { return gap + rawSize + size <= kBytes; }
  bool fits(uint64_t gap, uint64_t rawSize, uint64_t size) const {
    return regions_.size() < kRegions && held_ + gap + rawSize + size <= kBytes;
  }
  bool empty() const { return regions_.empty(); }
  // A region joins; its gap's bytes and then its raw bytes follow through append().
  void add(const deflate::Params& params, uint64_t gap, uint64_t rawSize, uint64_t size);
  void append(const uint8_t* data, size_t n);
  // Makes the streams and writes everything held. Throws DecodeError when a stream does not fill
  // its region exactly.
  void flush();

  static size_t memoryBound();

 private:
  struct Region {
    deflate::Params params;
    uint64_t at, gap, rawSize, size;
  };
  OutputStream& out_;
  std::vector<Region> regions_;
  std::vector<uint8_t> bytes_;  // each region's gap and raw bytes, in order
  uint64_t held_ = 0;
};

}  // namespace vxcodec::content
