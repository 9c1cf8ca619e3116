#include "patchformat/concat_source.h"

#include <algorithm>

namespace vxpatch {

ConcatenatedSource::ConcatenatedSource(std::vector<std::unique_ptr<vxcodec::ByteSource>> parts)
    : parts_(std::move(parts)) {
  for (const auto& part : parts_) {
    starts_.push_back(size_);
    size_ += part->size();
  }
}

void ConcatenatedSource::readAt(uint64_t offset, uint8_t* out, size_t n) {
  // The last part that starts at or before offset; empty parts are skipped by the loop below.
  size_t i = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
  while (n > 0) {
    uint64_t within = offset - starts_[i];
    uint64_t left = parts_[i]->size() - within;
    size_t take = size_t(std::min<uint64_t>(left, n));
    if (take) parts_[i]->readAt(within, out, take);
    out += take;
    offset += take;
    n -= take;
    ++i;
  }
}

}  // namespace vxpatch
