// The outermost field of a content delta (docs/delta-format.md, "Content deltas"): a delta that
// starts with this magic sees through deflate streams; any other is a plain delta, as it is.
#pragma once
#include <cstdint>

namespace vxcodec::content {

constexpr uint8_t kMagic[4] = {'V', 'X', 'C', '2'};

}  // namespace vxcodec::content
