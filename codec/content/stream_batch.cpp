#include "codec/content/stream_batch.h"

#include <algorithm>

#include "codec/deflate/zlib_rebuild.h"
#include "codec/parallel_for.h"

namespace vxcodec::content {

namespace {

// A stream's bytes, refused past its region's size.
class Bounded : public OutputStream {
 public:
  Bounded(std::vector<uint8_t>& bytes, uint64_t size) : bytes_(bytes), size_(size) { bytes_.reserve(size_t(size)); }
  void write(const uint8_t* data, size_t n) override {
    if (n > size_ - bytes_.size()) throw DecodeError("rebuilt stream runs past its region");
    bytes_.insert(bytes_.end(), data, data + n);
  }

 private:
  std::vector<uint8_t>& bytes_;
  uint64_t size_;
};

}  // namespace

void StreamBatch::add(const deflate::Params& params, uint64_t gap, uint64_t rawSize, uint64_t size) {
  if (regions_.empty()) {
    regions_.reserve(kRegions);
    bytes_.reserve(size_t(kBytes));
  }
  regions_.push_back(Region{params, bytes_.size(), gap, rawSize, size});
  held_ += gap + rawSize + size;
}

void StreamBatch::append(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }

void StreamBatch::flush() {
  if (regions_.empty()) return;
  std::vector<std::vector<uint8_t>> made(regions_.size());
  parallelFor(regions_.size(), std::min(kThreads, resolveThreads(0)), [&](size_t i) {
    const Region& r = regions_[i];
    Bounded out(made[i], r.size);
    deflate::ZlibDeflater zlib(r.params, out);
    zlib.write(bytes_.data() + r.at + r.gap, size_t(r.rawSize));
    zlib.finish();
  });
  for (size_t i = 0; i < regions_.size(); ++i) {
    const Region& r = regions_[i];
    if (made[i].size() != r.size) throw DecodeError("rebuilt stream does not fill its region");
    out_.write(bytes_.data() + r.at, size_t(r.gap));
    out_.write(made[i].data(), made[i].size());
    made[i] = std::vector<uint8_t>();
  }
  regions_.clear();
  bytes_.clear();
  held_ = 0;
}

size_t StreamBatch::memoryBound() {
  // The gaps and raw bytes, the streams made of them, the regions' list and their streams'
  // vectors, and zlib on every thread.
  return 2 * size_t(kBytes) + kRegions * (sizeof(Region) + sizeof(std::vector<uint8_t>)) +
         kThreads * deflate::kZlibDeflaterMemory + (64u << 10);
}

}  // namespace vxcodec::content
