// Deltas made once and kept: the good ones must decode to the bytes kept beside them, the damaged
// ones must fail with the error docs/delta-format.md names. A change that breaks existing deltas
// fails here; such a change needs a new format version and new fixtures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "codec/tests/memory_streams.h"

namespace vxcodec::test {
namespace {

Bytes fixture(const std::string& name) {
  std::ifstream f(std::string(VX_GOLDEN_DIR) + "/" + name, std::ios::binary);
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
    {"text.vxd", "text.old", "text.new", false},
    {"references.vxd", "references.old", "references.new", false},
    {"pe32.vxd", "pe32.old", "pe32.new", false},
    {"stored.vxd", "stored.old", "stored.new", false},
    {"quiet.vxd", "quiet.old", "quiet.new", false},  // sparse edits: quiet blocks in a difference run
    {"cut-references.vxd", "references.old", "delta is truncated", true},
    {"version2-text.vxd", "text.old",
     "delta of format version 2, this decoder reads version 3 only: build the patch again", true},
    {"overlong-stored.vxd", "stored.old", "coded chunk has a bad length", true},
};

TEST(Golden, KeptDeltasDecodeToTheirBytesOrFailAsDocumented) {
  for (const Golden& g : kGolden) {
    Bytes oldData = fixture(g.old), delta = fixture(g.delta);
    MemoryOld old(oldData);
    MemoryInput in(delta);
    MemoryOutput out;
    if (!g.fails) {
      decodeDelta(old, in, out);
      EXPECT_EQ(out.bytes, fixture(g.expected)) << g.delta;
      EXPECT_EQ(in.consumed(), delta.size()) << g.delta;
      continue;
    }
    try {
      decodeDelta(old, in, out);
      ADD_FAILURE() << g.delta << " decoded";
    } catch (const DecodeError& e) {
      EXPECT_EQ(std::string(e.what()), g.expected) << g.delta;
    }
  }
}

}  // namespace
}  // namespace vxcodec::test
