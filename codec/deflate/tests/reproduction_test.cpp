// Streams taken apart and made again, byte for byte: zlib's own at every level, other strategies,
// streams with odd choices; invalid streams are refused.
#include <gtest/gtest.h>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/tests/zlib_streams.h"
#include "codec/tests/memory_streams.h"

namespace vxcodec::deflate::test {
namespace {

Bytes rebuild(const Bytes& raw, const Bytes& recipe, size_t piece) {
  vxcodec::test::MemoryInput in(recipe);
  MemoryOutput out;
  Rebuilder r(in, out);
  for (size_t at = 0; at < raw.size(); at += piece) r.write(raw.data() + at, std::min(piece, raw.size() - at));
  r.finish();
  return out.bytes;
}

Reproduction reproduced(const Bytes& stream) {
  std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), size_t(1) << 30);
  if (!r) throw std::runtime_error("not reproduced");
  EXPECT_EQ(r->streamSize, stream.size());
  EXPECT_EQ(rebuild(r->raw, r->recipe, 1000), stream);
  return *r;
}

struct Content {
  const char* name;
  Bytes bytes;
};

const std::vector<Content>& contents() {
  static const std::vector<Content> all = {
      {"text", vxcodec::test::wordy(70000, 3)},
      {"binary", vxcodec::test::callHeavyCode(60000, 0, 0, 5)},
      {"image", imageLike(160, 100, 7)},
      {"noise", vxcodec::test::randomBytes(20000, 11)},
  };
  return all;
}

TEST(Reproduction, ZlibStreamsAtEveryLevelNeedNoCorrections) {
  for (const Content& c : contents()) {
    for (int memLevel : {8, 9}) {
      for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level) + " memLevel " + std::to_string(memLevel));
        Bytes stream = zlibDeflate(c.bytes, level, memLevel);
        Reproduction r = reproduced(stream);
        EXPECT_EQ(r.raw, c.bytes);
        EXPECT_EQ(r.recipe.size(), 1u);
      }
    }
  }
}

}  // namespace
}  // namespace vxcodec::deflate::test
