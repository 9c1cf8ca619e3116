// The outermost fields of a content delta (docs/delta-format.md, "Content deltas").
#pragma once
#include <cstdint>

namespace vxcodec::content {

constexpr uint8_t kMagic[4] = {'V', 'X', 'C', '1'};
enum class Kind : uint8_t {
  kPlain = 0,     // a delta of the file's own bytes follows
  kExpanded = 1,  // tables, recipes and a delta between the expanded forms follow
};

}  // namespace vxcodec::content
