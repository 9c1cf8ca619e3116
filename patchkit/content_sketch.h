// A small fingerprint of a file's content (bottom-k MinHash over 64-byte windows), so the builder
// can find, among thousands of old files, the few a renamed, moved, split or merged file came from.
// Beside the k smallest values it keeps every value below a fixed bound, about one window in 4 KiB:
// those say what part of a small file's content a large one holds (a bundle of many modules).
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace vxbuild {

// Ascending and distinct: the kSketchSize smallest values of the content, or all below kDenseBelow
// when there are more of those.
using ContentSketch = std::vector<uint64_t>;

constexpr size_t kSketchSize = 128;
constexpr uint64_t kDenseBelow = uint64_t(1) << 56;

class SketchBuilder {
 public:
  void update(const uint8_t* data, size_t n);
  ContentSketch finish() const;

 private:
  void offer(uint64_t value);
  uint64_t rolling_ = 0;
  uint64_t seen_ = 0;
  uint64_t threshold_ = UINT64_MAX;  // a value must be below it to be kept
  std::set<uint64_t> smallest_;
};

// Estimated share of 64-byte windows the two contents have in common (Jaccard), 0..1.
double sketchSimilarity(const ContentSketch& a, const ContentSketch& b);

// The values of a sketch below kDenseBelow: a sample of its windows that does not thin out as
// the content grows, so a value of one file missing from another's dense part is a window it lacks.
std::vector<uint64_t> denseValues(const ContentSketch& sketch);

}  // namespace vxbuild
