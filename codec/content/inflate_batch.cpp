#include "codec/content/inflate_batch.h"

#include <algorithm>

#include "codec/content/bounded_output.h"
#include "codec/content/inflater.h"
#include "codec/memory_streams.h"
#include "codec/parallel_for.h"

namespace vxcodec::content {

void InflateBatch::add(Wrapping wrapping, uint64_t offset, uint64_t size, uint64_t rawSize) {
  if (regions_.size() == kRegions || total_ + size + rawSize > kBytes) flush();
  if (regions_.empty()) {
    regions_.reserve(kRegions);
    bytes_.reserve(size_t(kBytes));
  }
  regions_.push_back(Region{wrapping, bytes_.size(), size, rawSize});
  bytes_.resize(bytes_.size() + size_t(size));
  old_.readAt(offset, bytes_.data() + (bytes_.size() - size_t(size)), size_t(size));
  total_ += size + rawSize;
}

void InflateBatch::flush() {
  std::vector<std::vector<uint8_t>> made(regions_.size());
  parallelFor(regions_.size(), std::min(kThreads, resolveThreads(0)), [&](size_t i) {
    const Region& r = regions_[i];
    MemoryView compressed(bytes_.data() + r.at, size_t(r.size));
    BoundedOutput out(made[i], r.rawSize, "old region inflates to another size");
    if (inflateRegion(compressed, r.wrapping, 0, r.size, r.rawSize, out) != r.rawSize)
      throw DecodeError("old region inflates to another size");
  });
  for (std::vector<uint8_t>& m : made) {
    out_.write(m.data(), m.size());
    m = std::vector<uint8_t>();
  }
  regions_.clear();
  bytes_.clear();
  total_ = 0;
}

size_t InflateBatch::memoryBound() {
  // The compressed bytes, what they inflate to, the regions' list and their outputs' vectors,
  // and an inflater on every thread.
  return 2 * size_t(kBytes) + kRegions * (sizeof(Region) + sizeof(std::vector<uint8_t>)) +
         kThreads * kInflaterMemoryBound + (64u << 10);
}

}  // namespace vxcodec::content
