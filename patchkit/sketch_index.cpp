/*
 * Flattens the sketches into one sorted array, so that a lookup is two binary searches. The range
 * it returns points into that array and is valid only while the index lives unchanged.
 */
#include "patchkit/sketch_index.h"

#include <algorithm>

namespace vxbuild {

SketchIndex::SketchIndex(const std::vector<const ContentSketch*>& sketches) {
  size_t values = 0;
  for (const ContentSketch* s : sketches) values += s->size();
  holders_.reserve(values);
  for (size_t i = 0; i < sketches.size(); ++i)
    for (uint64_t v : *sketches[i]) holders_.push_back({v, uint32_t(i)});
  // In place: a stable sort would hold a second copy of the index for a moment.
  std::sort(holders_.begin(), holders_.end(), [](const SketchHolder& a, const SketchHolder& b) {
    return a.value != b.value ? a.value < b.value : a.file < b.file;
  });
}

SketchIndex::Holders SketchIndex::holders(uint64_t value, uint32_t files) const {
  auto first = std::lower_bound(holders_.begin(), holders_.end(), value,
                                [](const SketchHolder& h, uint64_t v) { return h.value < v; });
  // Files ascend within a value, so the condition turns false just once, as partition_point needs.
  // With files 0, 2 and 5 holding the value and a limit of 3, the range holds 0 and 2.
  auto last = std::partition_point(first, holders_.end(),
                                   [&](const SketchHolder& h) { return h.value == value && h.file < files; });
  return {holders_.data() + (first - holders_.begin()), holders_.data() + (last - holders_.begin())};
}

}  // namespace vxbuild
