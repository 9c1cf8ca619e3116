// A corrected recipe's stream in segments: runs of whole blocks whose corrections are coded on
// their own, each against a Predictor resumed at the segment's start from the raw bytes before it
// and with the probabilities the first segment ended with, so that all but the first are made at
// once. The builder cuts; SegmentedRebuild makes them again
// on a few threads and writes their bits one after another, byte for byte what one pass writes.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "codec/deflate/recipe_walker.h"
#include "codec/delta.h"

namespace vxcodec::deflate {

// Raw bytes the builder gives a segment at least, but the last; the bytes of segments in flight at
// the applier (their history, raw bytes, corrections and rebuilt bits) at most; the threads that
// make them besides the caller's, which makes the last segment.
constexpr size_t kSegmentRaw = 256 << 10;
constexpr size_t kSegmentsInFlight = 6 << 20;
constexpr unsigned kSegmentThreads = 6;

// The corrections of a recipe's body read up to its stated end and never past it, from the
// recipe or from memory.
class BodyFeed : public ByteFeed {
 public:
  BodyFeed(InputStream& in, uint64_t size) : in_(&in), left_(size) {}
  explicit BodyFeed(const std::vector<uint8_t>& body) : in_(nullptr), left_(0) {
    cur_ = body.data();
    end_ = body.data() + body.size();
  }
  void drain() {
    while (left_) refill(), cur_ = end_;
  }

 protected:
  void refill() override;

 private:
  InputStream* in_;
  uint64_t left_;
  uint8_t buf_[4096];
};

uint64_t readRecipeVarint(InputStream& in);

// Bytes a segment holds in flight at the applier, each part at most kSegmentsInFlight.
inline uint64_t segmentCost(uint64_t history, uint64_t rawSize, uint64_t bodySize, unsigned phase, uint64_t bits) {
  return history + rawSize + bodySize + (phase + bits + 7) / 8 + 256;
}

// The corrected recipe after its parameters' byte: a varint count of segments (at least 1); per
// segment but the last its raw bytes (at least 1), the bits it makes and its body's size; the
// last one's body's size; each followed by its body. The last segment runs to the end of the raw
// bytes and is made as they come, the others once theirs are all in.
class SegmentedRebuild {
 public:
  SegmentedRebuild(const Params& params, InputStream& recipe, OutputStream& out);
  ~SegmentedRebuild();
  SegmentedRebuild(const SegmentedRebuild&) = delete;
  SegmentedRebuild& operator=(const SegmentedRebuild&) = delete;
  void write(const uint8_t* raw, size_t n);
  void finish();

 private:
  struct Segment;
  // The last segment's bits follow those of all the segments before it.
  struct Joined : OutputStream {
    explicit Joined(SegmentedRebuild& r) : r_(r) {}
    void write(const uint8_t* data, size_t n) override;
    SegmentedRebuild& r_;
  };
  void nextSegment();
  void startLast();
  void writeFront();
  void work();
  void make(Segment& s);

  Params params_;
  InputStream& recipe_;
  OutputStream& out_;
  uint64_t segmentsLeft_ = 0, start_ = 0;
  unsigned phase_ = 0;  // of the next segment: bits of carry_ that are the stream's
  uint8_t carry_ = 0;
  size_t inFlight_ = 0;
  std::vector<uint8_t> history_;                   // the bytes before the next segment
  std::deque<std::unique_ptr<Segment>> segments_;  // in order, the one filling last
  Segment* filling_ = nullptr;
  std::unique_ptr<BodyFeed> lastFeed_;
  std::unique_ptr<RangeDecoder> lastDecoder_;
  Joined joined_{*this};
  std::unique_ptr<Walker<RangeDecoder>> last_;
  std::mutex lock_;
  std::condition_variable queued_, made_;
  std::deque<Segment*> queue_;
  bool closing_ = false, firstMade_ = false;
  std::unique_ptr<RecipeModel> prior_;  // what the first segment learnt
  std::thread pool_;
};

// Memory of one SegmentedRebuild of a single segment: it makes it as the raw bytes come, on the
// caller's thread, with no history and nothing in flight.
constexpr size_t kOneSegmentRebuildMemory = sizeof(SegmentedRebuild) + sizeof(RecipeModel) + kPredictorMemory +
                                            kMaxBufferedTokens * sizeof(Token) + sizeof(Walker<RangeDecoder>) +
                                            sizeof(BodyFeed) + sizeof(RangeDecoder) + (64u << 10);

// Memory of one SegmentedRebuild whatever its recipe: the segments in flight, the history of the
// next one, a Walker per thread (its Predictor, a block's tokens, its own state) and the last
// segment's, and the last one's feed.
constexpr size_t kSegmentedRebuildMemory =
    sizeof(SegmentedRebuild) + sizeof(RecipeModel) + kSegmentsInFlight + Predictor::kWindow +
    (kSegmentThreads + 1) * (kPredictorMemory + kMaxBufferedTokens * sizeof(Token) + sizeof(Walker<RangeDecoder>)) +
    sizeof(BodyFeed) + sizeof(RangeDecoder) + (64u << 10);

}  // namespace vxcodec::deflate
