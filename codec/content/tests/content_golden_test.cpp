// Content deltas made once and kept: the good ones must decode to the bytes kept beside them, the
// damaged ones must fail with the error docs/delta-format.md names. A change that breaks existing
// content deltas (the envelope, the tables, the row filters or the recipes) fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "codec/content/tests/memory_scratch.h"

namespace vxcodec::test {
namespace {

Bytes fixture(const std::string& name) {
  std::ifstream f(std::string(VX_CONTENT_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Golden {
  const char* delta;
  const char* old;
  const char* expected;  // the new content's file, or the error
  bool fails;
};

const Golden kGolden[] = {
    {"image.vxc", "image.old", "image.new", false},
    {"archive.vxc", "archive.old", "archive.new", false},
    {"gzip.vxc", "gzip.old", "gzip.new", false},
    {"window.vxc", "window.old", "window.new", false},  // a recipe of coded corrections
    {"text.vxc", "text.old", "text.new", false},
    {"cut-archive.vxc", "archive.old", "delta is truncated", true},
    {"version1-window.vxc", "window.old",  // its recipe of the form before segments
     "content delta of format version 1, this decoder reads version 2 only: build the patch again", true},
    {"version3-image.vxc", "image.old",
     "content delta of format version 3, this decoder reads version 2 only: build the patch again", true},
};

TEST(ContentGolden, KeptDeltasDecodeToTheirBytesOrFailAsDocumented) {
  for (const Golden& g : kGolden) {
    Bytes oldData = fixture(g.old), delta = fixture(g.delta);
    if (!g.fails) {
      EXPECT_EQ(decodeContent(oldData, delta), fixture(g.expected)) << g.delta;
      continue;
    }
    try {
      decodeContent(oldData, delta);
      ADD_FAILURE() << g.delta << " decoded";
    } catch (const DecodeError& e) {
      EXPECT_EQ(std::string(e.what()), g.expected) << g.delta;
    }
  }
}

// The kept deltas are of the kinds they stand for.
TEST(ContentGolden, KeptDeltasAreOfTheirKinds) {
  for (auto [name, expanded] : {std::pair{"image.vxc", true},
                                {"archive.vxc", true},
                                {"gzip.vxc", true},
                                {"window.vxc", true},
                                {"text.vxc", false}})
    EXPECT_EQ(isExpanded(fixture(name)), expanded) << name;
}

}  // namespace
}  // namespace vxcodec::test
