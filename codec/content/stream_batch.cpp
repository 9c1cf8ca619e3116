/*
 * Rebuilds deflate streams from their raw bytes in parallel and writes each one behind its gap, in
 * the order added. add() opens a Stream, append() fills it, and whichever call completes it hands
 * it to OrderedWork, which later calls its run() and deliver(). The streams share the batch's
 * output, touched only in deliver(), and a locked count of busy own encoders.
 */
#include "codec/content/stream_batch.h"

#include <vector>

#include "codec/content/bounded_output.h"
#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/zlib_rebuild.h"
#include "codec/memory_streams.h"

namespace vxcodec::content {

// One region: its gap and raw bytes in, its stream made on a worker.
class StreamBatch::Stream : public OrderedWork::Task {
 public:
  Stream(StreamBatch& batch, const std::optional<deflate::Params>& zlib, std::vector<uint8_t> recipe, uint64_t gap,
         uint64_t rawSize, uint64_t size)
      : batch_(batch), zlib_(zlib), recipe_(std::move(recipe)), gap_(size_t(gap)), size_(size) {
    in_.reserve(size_t(gap + rawSize));
    wanted_ = gap + rawSize;
  }
  // The bytes still wanted of the gap and the raw bytes.
  uint64_t wanted() const { return wanted_ - in_.size(); }
  // n must not exceed wanted(): that difference is unsigned, and the hand-in waits for exactly 0.
  void append(const uint8_t* data, size_t n) { in_.insert(in_.end(), data, data + n); }
  // Counts the rebuilt stream at its full size before run() has made it.
  uint64_t bytes() const { return wanted_ + size_ + recipe_.size(); }

  void run() override {
    BoundedOutput out(made_, size_, "rebuilt stream runs past its region");
    const uint8_t* raw = in_.data() + gap_;
    size_t rawSize = in_.size() - gap_;
    if (zlib_) {
      deflate::ZlibDeflater zlib(*zlib_, out);
      zlib.write(raw, rawSize);
      zlib.finish();
      return;
    }
    batch_.takeOwnEncoder();
    // Gives the place back on exceptions too; otherwise later takers could wait forever. Declared
    // before the Rebuilder, so it is destroyed after it and the place frees only once that
    // encoder's memory is gone.
    struct Give {
      StreamBatch& batch;
      ~Give() { batch.giveOwnEncoder(); }
    } give{batch_};
    MemoryInput recipe(recipe_);
    deflate::Rebuilder own(recipe, out, deflate::Rebuilder::Engine::kOwn);
    own.write(raw, rawSize);
    own.finish();
    uint8_t more;
    if (recipe.read(&more, 1)) throw DecodeError("recipe is longer than its stream needs");
  }
  void deliver() override {
    // Catches a stream that came out short, before any of this region, even its gap, is written.
    if (made_.size() != size_) throw DecodeError("rebuilt stream does not fill its region");
    batch_.out_.write(in_.data(), gap_);
    batch_.out_.write(made_.data(), made_.size());
  }

 private:
  StreamBatch& batch_;
  std::optional<deflate::Params> zlib_;
  std::vector<uint8_t> recipe_;
  size_t gap_;
  uint64_t size_, wanted_;
  std::vector<uint8_t> in_, made_;
};

StreamBatch::StreamBatch(OutputStream& out) : out_(out), work_(kThreads, kBytes, kRegions) {}

// Defined here, where Stream is complete, as filling_ needs. work_ is the last member and so is
// destroyed first, while the lock and output its tasks use still exist.
StreamBatch::~StreamBatch() = default;

void StreamBatch::add(const std::optional<deflate::Params>& zlib, std::vector<uint8_t> recipe, uint64_t gap,
                      uint64_t rawSize, uint64_t size) {
  filling_ = std::make_unique<Stream>(*this, zlib, std::move(recipe), gap, rawSize, size);
  // With no gap and no raw bytes, no append() need follow, so it is handed in at once.
  if (filling_->wanted() == 0) handIn();
}

void StreamBatch::append(const uint8_t* data, size_t n) {
  filling_->append(data, n);
  if (filling_->wanted() == 0) handIn();
}

void StreamBatch::handIn() {
  // Read before the call, since argument evaluation order is unspecified and the move may empty
  // filling_ first.
  uint64_t bytes = filling_->bytes();
  work_.add(std::move(filling_), bytes);
}

void StreamBatch::takeOwnEncoder() {
  std::unique_lock<std::mutex> hold(ownLock_);
  ownFree_.wait(hold, [this] { return ownBusy_ < kOwnEncoders; });
  ++ownBusy_;
}

void StreamBatch::giveOwnEncoder() {
  {
    std::lock_guard<std::mutex> hold(ownLock_);
    --ownBusy_;
  }
  ownFree_.notify_one();
}

void StreamBatch::flush() {
  // Must come first: its deliveries write into out_, which is then flushed.
  work_.finish();
  out_.flush();
}

size_t StreamBatch::memoryBound() {
  // The regions' bytes and the one filling, the writes gathered, each region's task and its
  // vectors' allocations, zlib on every worker and on the handing-in thread, and our own encoders.
  return size_t(kBytes + kLargest) + GatheredOutput::kBytes + kRegions * (sizeof(Stream) + 96) +
         OrderedWork::memoryBound(kRegions) + (kThreads + 1) * deflate::kZlibDeflaterMemory +
         kOwnEncoders * (sizeof(deflate::Rebuilder) + deflate::kOneSegmentRebuilderMemoryBound) + (64u << 10);
}

}  // namespace vxcodec::content
