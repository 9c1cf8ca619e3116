// Small regions that the linked zlib makes (see deflate::Rebuilder), with the gaps before them,
// made on several threads at once, zip entries being independent streams: each one is handed to
// the workers as soon as its bytes are in, and written in file order, byte for byte what making
// them one at a time writes.
#pragma once
#include <cstdint>
#include <memory>

#include "codec/content/gathered_output.h"
#include "codec/content/ordered_work.h"
#include "codec/deflate/zlib_predictor.h"
#include "codec/delta.h"

namespace vxcodec::content {

class StreamBatch {
 public:
  // Gaps, raw bytes and rebuilt streams of the regions held at once; regions held; the largest
  // region that joins.
  static constexpr uint64_t kBytes = 4 << 20;
  static constexpr size_t kRegions = 4096;
  static constexpr uint64_t kLargest = 1 << 20;
  static constexpr unsigned kThreads = 8;

  explicit StreamBatch(OutputStream& out);
  ~StreamBatch();
  StreamBatch(const StreamBatch&) = delete;
  StreamBatch& operator=(const StreamBatch&) = delete;

  // Whether a region with these sizes may join at all.
  static bool takes(uint64_t gap, uint64_t rawSize, uint64_t size) { return gap + rawSize + size <= kLargest; }
  // A region joins; its gap's bytes and then its raw bytes follow through append().
  void add(const deflate::Params& params, uint64_t gap, uint64_t rawSize, uint64_t size);
  void append(const uint8_t* data, size_t n);
  // Writes everything held. Throws DecodeError when a stream does not fill its region exactly.
  void flush();

  static size_t memoryBound();

 private:
  class Stream;
  void handIn();

  GatheredOutput out_;
  std::unique_ptr<Stream> filling_;
  OrderedWork work_;
};

}  // namespace vxcodec::content
