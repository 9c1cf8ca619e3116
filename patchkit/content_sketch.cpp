#include "patchkit/content_sketch.h"

#include <algorithm>
#include <array>

namespace vxbuild {
namespace {

// A fixed random table, so sketches are the same on every machine and every run.
std::array<uint64_t, 256> makeGear() {
  std::array<uint64_t, 256> g{};
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint64_t& v : g) {  // splitmix64
    x += 0x9E3779B97F4A7C15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    v = z ^ (z >> 31);
  }
  return g;
}
const std::array<uint64_t, 256> kGear = makeGear();

// The rolling value depends on the last 64 bytes only; mixing it spreads it over all 64 bits.
uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

}  // namespace

void SketchBuilder::offer(uint64_t value) {
  if (value >= threshold_) return;
  if (!smallest_.insert(value).second) return;
  if (smallest_.size() > kSketchSize && *smallest_.rbegin() >= kDenseBelow) smallest_.erase(std::prev(smallest_.end()));
  if (smallest_.size() >= kSketchSize) threshold_ = std::max(*smallest_.rbegin(), kDenseBelow);
}

void SketchBuilder::update(const uint8_t* data, size_t n) {
  size_t i = 0;
  uint64_t h = rolling_;
  for (; i < n && seen_ < 63; ++i, ++seen_) h = (h << 1) + kGear[data[i]];
  seen_ += n - i;
  // Only windows whose top bits are zero are sampled: content-defined, so a shifted copy
  // samples the same windows. They are gathered without a branch and offered in batches,
  // which keeps this loop at about a cycle per byte.
  uint64_t batch[256];
  while (i < n) {
    size_t end = std::min(n, i + 256), found = 0;
    for (; i < end; ++i) {
      h = (h << 1) + kGear[data[i]];
      batch[found] = h;
      found += (h >> 60) == 0;
    }
    for (size_t k = 0; k < found; ++k) offer(mix(batch[k]));
  }
  rolling_ = h;
}

ContentSketch SketchBuilder::finish() const {
  ContentSketch s(smallest_.begin(), smallest_.end());
  // A file too short to have a sampled window still gets one value, from its end and length.
  if (s.empty() && seen_ > 0) s.push_back(mix(rolling_ ^ seen_));
  return s;
}

double sketchSimilarity(const ContentSketch& a, const ContentSketch& b) {
  if (a.empty() || b.empty()) return 0;
  // The smallest values of the union stand for a random sample of all windows of both.
  size_t taken = 0, shared = 0, i = 0, j = 0;
  while (taken < kSketchSize && (i < a.size() || j < b.size())) {
    if (j == b.size() || (i < a.size() && a[i] < b[j])) {
      ++i;
    } else if (i == a.size() || b[j] < a[i]) {
      ++j;
    } else {
      ++shared, ++i, ++j;
    }
    ++taken;
  }
  return double(shared) / double(taken);
}

std::vector<uint64_t> denseValues(const ContentSketch& sketch) {
  return {sketch.begin(), std::lower_bound(sketch.begin(), sketch.end(), kDenseBelow)};
}

}  // namespace vxbuild
