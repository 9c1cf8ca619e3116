#include "codec/content/inflate_batch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/content/bounded_output.h"
#include "codec/content/inflater.h"
#include "codec/memory_streams.h"

namespace vxcodec::content {

// One region: its compressed bytes in, its inflated bytes made on a worker.
class InflateBatch::Region : public OrderedWork::Task {
 public:
  Region(OutputStream& out, Wrapping wrapping, uint64_t size, uint64_t rawSize)
      : out_(out), wrapping_(wrapping), rawSize_(rawSize), compressed_(size_t(size)) {}
  uint8_t* compressed() { return compressed_.data(); }
  void run() override {
    MemoryView compressed(compressed_.data(), compressed_.size());
    BoundedOutput out(made_, rawSize_, "old region inflates to another size");
    if (inflateRegion(compressed, wrapping_, 0, compressed_.size(), rawSize_, out) != rawSize_)
      throw DecodeError("old region inflates to another size");
  }
  void deliver() override { out_.write(made_.data(), made_.size()); }

 private:
  OutputStream& out_;
  Wrapping wrapping_;
  uint64_t rawSize_;
  std::vector<uint8_t> compressed_, made_;
};

void InflateBatch::add(Wrapping wrapping, uint64_t offset, uint64_t size, uint64_t rawSize) {
  auto region = std::make_unique<Region>(out_, wrapping, size, rawSize);
  read(offset, region->compressed(), size_t(size));
  work_.add(std::move(region), size + rawSize);
}

// Regions come in file order: most of them are read from the piece read last.
void InflateBatch::read(uint64_t offset, uint8_t* to, size_t n) {
  if (n > kReadAhead) return old_.readAt(offset, to, n);
  if (offset < aheadAt_ || offset - aheadAt_ > ahead_.size() || n > ahead_.size() - (offset - aheadAt_)) {
    ahead_.resize(size_t(std::min<uint64_t>(kReadAhead, old_.size() - offset)));
    aheadAt_ = offset;
    old_.readAt(offset, ahead_.data(), ahead_.size());
  }
  std::memcpy(to, ahead_.data() + (offset - aheadAt_), n);
}

size_t InflateBatch::memoryBound() {
  // The regions' bytes and the one being read, the piece read ahead, the writes gathered, each
  // region's task and its vectors' allocations, an inflater on every worker and on the handing-in
  // thread.
  return size_t(kBytes + kLargest) + kReadAhead + GatheredOutput::kBytes + kRegions * (sizeof(Region) + 64) +
         OrderedWork::memoryBound(kRegions) + (kThreads + 1) * kInflaterMemoryBound + (64u << 10);
}

}  // namespace vxcodec::content
