// Chains over a span longer than they keep: whatever steps positions are added in, the kept links
// are those of chains over the kept positions alone, wherever those links stay among them.
#include <gtest/gtest.h>

#include <algorithm>

#include "codec/hash_chains.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

TEST(HashChains, KeptLinksAreThoseOfChainsOverTheKeptPositionsAlone) {
  const uint64_t size = HashChains::kKept + (uint64_t(8) << 20);
  // Random bytes: links run millions of positions back, across the ring's wrap.
  const Bytes data = randomBytes(size_t(size), 7);
  HashChains ring(data.data(), size, 4);
  for (uint64_t to = 0; to < size;) {
    to = std::min(size, to + 1234567 + to / 3);
    ring.extend(to);
  }
  const uint64_t cut = size - HashChains::kKept + 1;  // one position short of a ring
  HashChains alone(data.data() + cut, size - cut, 4);
  alone.extend(size - cut);

  uint64_t links = 0;
  for (uint64_t p = cut; p < size; ++p) {
    uint32_t kept = ring.prev(p), expected = alone.prev(p - cut);
    uint32_t shifted = kept == HashChains::kNone || kept < cut ? HashChains::kNone : uint32_t(kept - cut);
    if (shifted != expected) {
      ADD_FAILURE() << "position " << p << ": " << kept << " against " << expected;
      break;
    }
    links += expected != HashChains::kNone;
  }
  EXPECT_GT(links, size / 4);
}

}  // namespace
}  // namespace vxcodec::test
