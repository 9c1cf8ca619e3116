// Damaged content deltas end with DecodeError and nothing else: no read outside the old content or
// a scratch file (the test streams throw logic_error there), no other exception, no sanitizer report.
#include <gtest/gtest.h>

#include "codec/content/tests/containers.h"
#include "codec/content/tests/memory_scratch.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

// What decoding gives: the bytes, or the DecodeError's message.
std::string outcome(const Bytes& oldData, const Bytes& delta) {
  try {
    Bytes out = decodeContent(oldData, delta);
    return "decoded " + std::to_string(out.size());
  } catch (const DecodeError& e) {
    // The prefix lets tests tell failure from success; exceptions of other types pass through and
    // fail the test.
    return std::string("error: ") + e.what();
  }
}

struct Pair {
  const char* name;
  Bytes old, updated;
};

std::vector<Pair> pairs() {
  // A row is 32 * 4 = 128 bytes, so the 640 bytes taken off the front move the top five rows to
  // the bottom.
  Bytes pixels = wordy(32 * 32 * 4, 8), moved(pixels.begin() + 4 * 32 * 5, pixels.end());
  moved.insert(moved.end(), pixels.begin(), pixels.begin() + 4 * 32 * 5);
  std::vector<ZipEntry> before = {{"a", wordy(900, 1), true}, {"b", wordy(400, 2), false}, {"c", wordy(700, 3), true}};
  std::vector<ZipEntry> after = before;
  // One entry gets a flipped bit, the stored one stays as it is, and the last shrinks from 700 to
  // 650 bytes.
  after[0].data[100] ^= 1;
  after[2].data.resize(650);
  // The new image also differs in IDAT size and cycles through all five filter types, and the new
  // archive drops the data descriptors.
  return {{"png", makePng(32, 32, pixels, 300, 9), makePng(32, 32, moved, 200, 9, 5)},
          {"zip", makeZip(before, true), makeZip(after, false)},
          {"plain", wordy(3000, 4), wordy(3100, 4)}};
}

TEST(ContentDamage, EveryCutFails) {
  for (const Pair& p : pairs()) {
    Bytes delta = encodeContent(p.old, p.updated);
    // Runs from the empty delta to one byte short of the whole; rfind from position 0 tests for
    // the prefix alone.
    for (size_t n = 0; n < delta.size(); ++n)
      EXPECT_EQ(outcome(p.old, Bytes(delta.begin(), delta.begin() + n)).rfind("error: ", 0), 0u)
          << p.name << " cut at " << n;
  }
}

TEST(ContentDamage, ChangedBytesFailOrDecodeWithoutHarm) {
  for (const Pair& p : pairs()) {
    Bytes delta = encodeContent(p.old, p.updated);
    for (size_t at = 0; at < delta.size(); ++at) {
      Bytes damaged = delta;
      // Flips the lowest bit, the highest bit or all bits by position, so the byte differs from
      // the original each time.
      damaged[at] ^= at % 3 == 0 ? 0x01 : at % 3 == 1 ? 0x80 : 0xff;
      // The result is ignored because some changes may still decode.
      outcome(p.old, damaged);  // only DecodeError may come out
    }
  }
}

TEST(ContentDamage, EnvelopeErrorsSayWhat) {
  Pair p = pairs()[0];
  Bytes delta = encodeContent(p.old, p.updated);
  struct Damage {
    size_t at;
    uint8_t value;
    const char* message;
  };
  // Bytes are overwritten with fixed values, not flipped, so that each message can be compared
  // whole.
  const Damage kDamage[] = {
      {3, '1', "error: content delta of format version 1, this decoder reads version 2 only: build the patch again"},
      {0, 'W', "error: not a delta of this format"},
      {4, 0x55, "error: delta was made for old content of another size"},
  };
  for (const Damage& d : kDamage) {
    Bytes damaged = delta;
    damaged[d.at] = d.value;
    EXPECT_EQ(outcome(p.old, damaged), d.message);
  }
  // The same size error from the other side: the delta is intact and the old content is one byte
  // short.
  Bytes shorter(p.old.begin(), p.old.end() - 1);
  EXPECT_EQ(outcome(shorter, delta), "error: delta was made for old content of another size");
}

}  // namespace
}  // namespace vxcodec::test
