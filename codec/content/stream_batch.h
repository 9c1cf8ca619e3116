// Small regions that the linked zlib makes (see deflate::Rebuilder), gathered with the gaps before
// them and made on several threads at once, zip entries being independent streams; one batch is
// made in the background while the next one fills. Written in file order, byte for byte what
// making them one at a time writes.
#pragma once
#include <cstdint>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "codec/deflate/zlib_predictor.h"
#include "codec/delta.h"

namespace vxcodec::content {

class StreamBatch {
 public:
  // Gaps, raw bytes and rebuilt streams one batch holds; regions it holds.
  static constexpr uint64_t kBytes = 1 << 20;
  static constexpr size_t kRegions = 4096;
  static constexpr unsigned kThreads = 8;

  explicit StreamBatch(OutputStream& out) : out_(out) {}
  ~StreamBatch();
  StreamBatch(const StreamBatch&) = delete;
  StreamBatch& operator=(const StreamBatch&) = delete;

  // Whether a region with these sizes may join at all.
  static bool takes(uint64_t gap, uint64_t rawSize, uint64_t size) { return gap + rawSize + size <= kBytes; }
  // A region joins; its gap's bytes and then its raw bytes follow through append(). A full batch
  // is handed to the background first.
  void add(const deflate::Params& params, uint64_t gap, uint64_t rawSize, uint64_t size);
  void append(const uint8_t* data, size_t n) { filling_.bytes.insert(filling_.bytes.end(), data, data + n); }
  // Writes everything held. Throws DecodeError when a stream does not fill its region exactly.
  void flush();

  static size_t memoryBound();

 private:
  struct Region {
    deflate::Params params;
    uint64_t at, gap, rawSize, size;
  };
  struct Held {
    std::vector<Region> regions;
    std::vector<uint8_t> bytes;  // each region's gap and raw bytes, in order
    uint64_t total = 0;
  };
  void make(Held& batch);
  void wait();

  OutputStream& out_;
  Held filling_, background_;
  std::thread writer_;
  std::exception_ptr failure_;
};

}  // namespace vxcodec::content
