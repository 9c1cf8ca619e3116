#include "codec/content/stream_batch.h"

#include <vector>

#include "codec/content/bounded_output.h"
#include "codec/deflate/zlib_rebuild.h"

namespace vxcodec::content {

// One region: its gap and raw bytes in, its stream made on a worker.
class StreamBatch::Stream : public OrderedWork::Task {
 public:
  Stream(OutputStream& out, const deflate::Params& params, uint64_t gap, uint64_t rawSize, uint64_t size)
      : out_(out), params_(params), gap_(size_t(gap)), size_(size) {
    in_.reserve(size_t(gap + rawSize));
    wanted_ = gap + rawSize;
  }
  // The bytes still wanted of the gap and the raw bytes.
  uint64_t wanted() const { return wanted_ - in_.size(); }
  void append(const uint8_t* data, size_t n) { in_.insert(in_.end(), data, data + n); }
  uint64_t bytes() const { return wanted_ + size_; }

  void run() override {
    BoundedOutput out(made_, size_, "rebuilt stream runs past its region");
    deflate::ZlibDeflater zlib(params_, out);
    zlib.write(in_.data() + gap_, in_.size() - gap_);
    zlib.finish();
  }
  void deliver() override {
    if (made_.size() != size_) throw DecodeError("rebuilt stream does not fill its region");
    out_.write(in_.data(), gap_);
    out_.write(made_.data(), made_.size());
  }

 private:
  OutputStream& out_;
  deflate::Params params_;
  size_t gap_;
  uint64_t size_, wanted_;
  std::vector<uint8_t> in_, made_;
};

StreamBatch::StreamBatch(OutputStream& out) : out_(out), work_(kThreads, kBytes, kRegions) {}

StreamBatch::~StreamBatch() = default;

void StreamBatch::add(const deflate::Params& params, uint64_t gap, uint64_t rawSize, uint64_t size) {
  filling_ = std::make_unique<Stream>(out_, params, gap, rawSize, size);
  if (filling_->wanted() == 0) handIn();
}

void StreamBatch::append(const uint8_t* data, size_t n) {
  filling_->append(data, n);
  if (filling_->wanted() == 0) handIn();
}

void StreamBatch::handIn() {
  uint64_t bytes = filling_->bytes();
  work_.add(std::move(filling_), bytes);
}

void StreamBatch::flush() {
  work_.finish();
  out_.flush();
}

size_t StreamBatch::memoryBound() {
  // The regions' bytes and the one filling, the writes gathered, each region's task and its
  // vectors' allocations, zlib on every worker and on the handing-in thread.
  return size_t(kBytes + kLargest) + GatheredOutput::kBytes + kRegions * (sizeof(Stream) + 64) +
         OrderedWork::memoryBound(kRegions) + (kThreads + 1) * deflate::kZlibDeflaterMemory + (64u << 10);
}

}  // namespace vxcodec::content
