#include "codec/content/stream_batch.h"

#include <algorithm>

#include "codec/content/bounded_output.h"
#include "codec/deflate/zlib_rebuild.h"
#include "codec/parallel_for.h"

namespace vxcodec::content {

StreamBatch::~StreamBatch() {
  if (writer_.joinable()) writer_.join();
}

void StreamBatch::add(const deflate::Params& params, uint64_t gap, uint64_t rawSize, uint64_t size) {
  if (filling_.regions.size() == kRegions || filling_.total + gap + rawSize + size > kBytes) {
    wait();
    std::swap(filling_, background_);
    writer_ = std::thread([this] {
      try {
        make(background_);
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  if (filling_.regions.empty()) {
    filling_.regions.reserve(kRegions);
    filling_.bytes.reserve(size_t(kBytes));
  }
  filling_.regions.push_back(Region{params, filling_.bytes.size(), gap, rawSize, size});
  filling_.total += gap + rawSize + size;
}

void StreamBatch::flush() {
  wait();
  make(filling_);
}

void StreamBatch::wait() {
  if (writer_.joinable()) writer_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void StreamBatch::make(Held& batch) {
  std::vector<std::vector<uint8_t>> made(batch.regions.size());
  parallelFor(batch.regions.size(), std::min(kThreads, resolveThreads(0)), [&](size_t i) {
    const Region& r = batch.regions[i];
    BoundedOutput out(made[i], r.size, "rebuilt stream runs past its region");
    deflate::ZlibDeflater zlib(r.params, out);
    zlib.write(batch.bytes.data() + r.at + r.gap, size_t(r.rawSize));
    zlib.finish();
  });
  for (size_t i = 0; i < batch.regions.size(); ++i) {
    const Region& r = batch.regions[i];
    if (made[i].size() != r.size) throw DecodeError("rebuilt stream does not fill its region");
    out_.write(batch.bytes.data() + r.at, size_t(r.gap));
    out_.write(made[i].data(), made[i].size());
    made[i] = std::vector<uint8_t>();
  }
  batch.regions.clear();
  batch.bytes.clear();
  batch.total = 0;
}

size_t StreamBatch::memoryBound() {
  // Per batch its gaps and raw bytes, the streams made of them, the regions' list and their
  // streams' vectors; zlib on every thread of the one being made.
  size_t batch = 2 * size_t(kBytes) + kRegions * (sizeof(Region) + sizeof(std::vector<uint8_t>));
  return 2 * batch + kThreads * deflate::kZlibDeflaterMemory + (64u << 10);
}

}  // namespace vxcodec::content
