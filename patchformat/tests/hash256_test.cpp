#include "patchformat/hash256.h"
#include "patchformat/sha256_blocks.h"

#include <gtest/gtest.h>

#include <string>

namespace vxpatch {
namespace {

// Published FIPS 180-4 / NIST example values.
TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha256(c.input.data(), c.input.size()).hex(), c.digest);
}

// Feeding in pieces of every size across block boundaries gives the one-shot digest.
TEST(Sha256, PiecewiseEqualsWhole) {
  std::string data;
  for (int i = 0; i < 300; ++i) data.push_back(char(i * 7 + 3));
  Hash256 whole = sha256(data.data(), data.size());
  for (size_t piece = 1; piece <= 130; ++piece) {
    Sha256 s;
    for (size_t at = 0; at < data.size(); at += piece) s.update(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(s.finish(), whole) << "piece " << piece;
  }
}

// The CPU's SHA instructions, where there are any, and the portable code agree on every block.
TEST(Sha256, HardwareAndPortableAgree) {
  std::string data;
  uint32_t x = 1;
  for (int i = 0; i < 64 * 100; ++i) data.push_back(char((x = x * 1103515245 + 12345) >> 24));
  uint32_t portable[8] = {1, 2, 3, 4, 5, 6, 7, 8}, hardware[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  sha256_detail::compressPortable(portable, reinterpret_cast<const uint8_t*>(data.data()), 100);
  if (!sha256_detail::compressHardware(hardware, reinterpret_cast<const uint8_t*>(data.data()), 100))
    GTEST_SKIP() << "this CPU has no SHA instructions";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(portable[i], hardware[i]) << i;
}

}  // namespace
}  // namespace vxpatch
