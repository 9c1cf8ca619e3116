#include "patchformat/hash256.h"
#include "patchformat/sha256_blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/noise.h"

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

// Pseudo-random inputs around the padding's boundaries and across many blocks, with the digests
// coreutils' sha256sum gives for the same bytes.
TEST(Sha256, NoiseAsAnotherImplementationHashesIt) {
  struct Case {
    size_t size;
    uint32_t seed;
    const char* digest;
  };
  // clang-format off
  const Case cases[] = {
      {55, 1, "96dc5463e5c8d83997457b94415ab41e02aa96eccaff063da65549a3b028d505"},
      {56, 2, "85e0191f9bf3fbcf362d1a5960fdb283967744b434846a19d05fd6556a5fa614"},
      {63, 3, "9085662ec1dbdfc4bff7d13f6cdfc1632a08346395720698070d6bb9b8df4dc3"},
      {64, 4, "4ce9b6637cd45e45cd1f9a0280a74a1457d0172aa5356972a62d633b93f31208"},
      {65, 5, "d8ebbc7cd4e50f7dfde86f9d8a31633a1aa193ef80528ebde8b7a1c542d6b5f8"},
      {119, 6, "567b17533b51b069f0f37a978676f49a7fb142a38c849e60b1702ff4e0c4548e"},
      {120, 7, "e6109a546262ac9cf5dc80b1812309780139edc1e16801bb7b9dd8f7525ac93c"},
      {4097, 8, "ea3bc9a639a53f64f34940f43b2174493674a68693e6f82342d3ae5994504400"},
      {1048593, 9, "046a30738927dfea89ba6249f4a86c2f6cb7eb5de713ef24a1326c954b466ef3"},
      {5242883, 10, "729ea085810a6292e6964c33b5b7a4240250a51b6b64421c76459922630094ef"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string data = vxtest::noise(c.size, c.seed);
    EXPECT_EQ(sha256(data.data(), data.size()).hex(), c.digest) << c.size;
  }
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
