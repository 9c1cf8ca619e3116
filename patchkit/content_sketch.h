// A small fingerprint of a file's content (bottom-k MinHash over 64-byte windows), so the builder
// can find, among thousands of old files, the few a renamed, moved, split or merged file came from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace vxbuild {

using ContentSketch = std::vector<uint64_t>;  // ascending, distinct, at most kSketchSize values

constexpr size_t kSketchSize = 128;

class SketchBuilder {
 public:
  void update(const uint8_t* data, size_t n);
  ContentSketch finish() const;

 private:
  void offer(uint64_t value);
  uint64_t rolling_ = 0;
  uint64_t seen_ = 0;
  uint64_t threshold_ = UINT64_MAX;  // a value must be below it to be one of the smallest
  std::set<uint64_t> smallest_;
};

// Estimated share of 64-byte windows the two contents have in common (Jaccard), 0..1.
double sketchSimilarity(const ContentSketch& a, const ContentSketch& b);

}  // namespace vxbuild
