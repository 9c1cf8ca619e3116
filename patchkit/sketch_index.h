// Which files' sketches hold each sampled window, for finding the old and new files alike in
// content. One sorted array of (value, file): 16 bytes a value, where a hash map of lists took
// about 90, which on a game of 200 000 files a release was most of the planning's memory.
#pragma once
#include <cstdint>
#include <vector>

#include "patchkit/content_sketch.h"

namespace vxbuild {

struct SketchHolder {
  uint64_t value;
  uint32_t file;
};

class SketchIndex {
 public:
  // The files whose sketch holds a value, by ascending file number.
  struct Holders {
    const SketchHolder* first;
    const SketchHolder* last;
    const SketchHolder* begin() const { return first; }
    const SketchHolder* end() const { return last; }
    size_t size() const { return size_t(last - first); }
  };

  SketchIndex() = default;
  // File i is the one sketched in sketches[i].
  explicit SketchIndex(const std::vector<const ContentSketch*>& sketches);
  // Only files numbered below `files` are among the holders.
  Holders holders(uint64_t value, uint32_t files = UINT32_MAX) const;
  // What an index of that many values in all holds.
  static uint64_t memoryFor(uint64_t values) { return values * sizeof(SketchHolder); }

 private:
  std::vector<SketchHolder> holders_;
};

}  // namespace vxbuild
