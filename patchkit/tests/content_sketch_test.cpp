// What the picker relies on: a sketch holds every value of its content below its largest, and
// the dense part of a file's sketch shows in the sketch of any content that holds the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "patchkit/content_sketch.h"
#include "tests/support/noise.h"

namespace vxtest {
namespace {

vxbuild::ContentSketch sketchOf(const std::string& bytes) {
  vxbuild::SketchBuilder b;
  // In uneven pieces, as a file is read.
  for (size_t at = 0; at < bytes.size(); at += 1000 + at % 777) {
    size_t n = std::min(bytes.size() - at, size_t(1000 + at % 777));
    b.update(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
  }
  return b.finish();
}

bool holdsAll(const vxbuild::ContentSketch& whole, const std::vector<uint64_t>& part) {
  return std::all_of(part.begin(), part.end(),
                     [&](uint64_t v) { return std::binary_search(whole.begin(), whole.end(), v); });
}

TEST(ContentSketch, ADenseSampleOfALargeFileFindsThePartsItHolds) {
  std::string bundle;
  std::vector<std::string> modules;
  for (int m = 0; m < 64; ++m) {
    modules.push_back(noise(40000, 10 + m));
    bundle += modules.back();
  }
  vxbuild::ContentSketch whole = sketchOf(bundle);
  std::vector<uint64_t> dense = vxbuild::denseValues(whole);
  // About one window in 4 KiB, far more than the k smallest.
  EXPECT_GT(dense.size(), bundle.size() / 8192);
  EXPECT_LT(dense.size(), bundle.size() / 2048);
  EXPECT_EQ(dense.size(), whole.size());
  size_t found = 0;
  for (const std::string& m : modules) {
    vxbuild::ContentSketch part = sketchOf(m);
    EXPECT_EQ(part.size(), vxbuild::kSketchSize);
    EXPECT_TRUE(holdsAll(whole, vxbuild::denseValues(part)));
    found += vxbuild::denseValues(part).size();
  }
  // The rest are windows across two modules.
  EXPECT_LE(found, dense.size());
  EXPECT_GE(found + 8, dense.size());
  EXPECT_TRUE(vxbuild::denseValues(sketchOf(noise(40000, 9))).size() < 40);
}

TEST(ContentSketch, ASmallFileKeepsItsSmallestValues) {
  vxbuild::ContentSketch s = sketchOf(noise(200000, 3));
  ASSERT_EQ(s.size(), vxbuild::kSketchSize);
  EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
  EXPECT_EQ(std::adjacent_find(s.begin(), s.end()), s.end());
  EXPECT_DOUBLE_EQ(vxbuild::sketchSimilarity(s, s), 1.0);
  EXPECT_LT(vxbuild::sketchSimilarity(s, sketchOf(noise(200000, 4))), 0.05);
}

}  // namespace
}  // namespace vxtest
