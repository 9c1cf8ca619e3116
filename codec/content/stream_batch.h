// Small raw deflate regions (zip entries are independent streams), with the gaps before them,
// made on several threads at once: each one is handed to the workers as soon as its bytes are in,
// and written in file order, byte for byte what making them one at a time writes. The linked zlib
// makes those it can (see deflate::Rebuilder), our own encoder the others, on fewer threads, its
// state being larger.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
  // Of them, those that may run our own encoder at once.
  static constexpr unsigned kOwnEncoders = 2;

  explicit StreamBatch(OutputStream& out);
  ~StreamBatch();
  StreamBatch(const StreamBatch&) = delete;
  StreamBatch& operator=(const StreamBatch&) = delete;

  // Whether a region with these sizes may join at all.
  static bool takes(uint64_t gap, uint64_t rawSize, uint64_t size, uint64_t recipeSize) {
    return gap + rawSize + size + recipeSize <= kLargest;
  }
  // A region joins, made by the linked zlib at `zlib`, or without it by our own encoder from
  // `recipe`; its gap's bytes and then its raw bytes follow through append().
  void add(const std::optional<deflate::Params>& zlib, std::vector<uint8_t> recipe, uint64_t gap, uint64_t rawSize,
           uint64_t size);
  void append(const uint8_t* data, size_t n);
  // Writes everything held. Throws DecodeError when a stream does not fill its region exactly.
  void flush();

  static size_t memoryBound();

 private:
  class Stream;
  void handIn();
  // Waits for one of the own encoders' places, and gives it back.
  void takeOwnEncoder();
  void giveOwnEncoder();

  GatheredOutput out_;
  std::mutex ownLock_;
  std::condition_variable ownFree_;
  unsigned ownBusy_ = 0;
  std::unique_ptr<Stream> filling_;
  OrderedWork work_;
};

}  // namespace vxcodec::content
