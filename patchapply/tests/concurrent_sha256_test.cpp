// The hash made on a thread of its own is the plain one, however the bytes come.
#include "patchapply/concurrent_sha256.h"

#include <gtest/gtest.h>

#include "tests/support/noise.h"

namespace vxapply::testing {
namespace {

constexpr size_t kPiece = ConcurrentSha256::kPiece;

TEST(ConcurrentSha256, GivesThePlainHashForAnyPieces) {
  struct Case {
    size_t size;
    size_t piece;
  } cases[] = {
      {0, 1}, {1, 1}, {kPiece - 1, 4096}, {kPiece, kPiece}, {kPiece + 1, 100003}, {3 * kPiece + 5, 2 * kPiece}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " in pieces of " + std::to_string(c.piece));
    std::vector<uint8_t> data = vxtest::noise<std::vector<uint8_t>>(c.size, uint32_t(c.size));
    ConcurrentSha256 hash;
    for (size_t at = 0; at < data.size(); at += c.piece)
      hash.update(data.data() + at, std::min(c.piece, data.size() - at));
    EXPECT_EQ(hash.finish(), vxpatch::sha256(data.data(), data.size()));
  }
}

}  // namespace
}  // namespace vxapply::testing
