// Damaged deltas: the decoder ends with DecodeError or some output, never reads outside the old
// content, never writes more than the header's size, and a cut delta always fails.
#include <gtest/gtest.h>

#include "codec/tests/memory_streams.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

struct Pair {
  Bytes oldData, newData;
  bool coded;  // false: stored bytes, where a flip just changes the output
};

std::vector<Pair> pairs() {
  Bytes text = wordy(150000, 21);
  Bytes edited = text;
  for (size_t i = 0; i < edited.size(); i += 500) edited[i] = 'X';
  edited.insert(edited.begin() + 7000, 4000, 'q');
  return {{text, edited, true},
          {peImage(callHeavyCode(80000, 0, 0, 5)), peImage(callHeavyCode(80000, 30000, 99, 5)), true},
          {{}, randomBytes(3000, 6), false},
          {Bytes(10, 1), {}, true}};
}

// Runs the decoder; true when it finished. Only DecodeError may come out of it.
bool decodeSurvives(const Bytes& oldData, const Bytes& delta, size_t newSize) {
  MemoryOld old(oldData);
  MemoryInput in(delta);
  MemoryOutput out;
  try {
    decodeDelta(old, in, out);
  } catch (const DecodeError&) {
    EXPECT_LE(out.bytes.size(), newSize + (uint64_t(1) << 17));
    return false;
  }
  return true;
}

TEST(Damage, EveryCutFails) {
  for (const Pair& p : pairs()) {
    Bytes delta = encode(p.oldData, p.newData);
    size_t step = std::max<size_t>(1, delta.size() / 400);
    for (size_t cut = 0; cut < delta.size(); cut += step) {
      Bytes part(delta.begin(), delta.begin() + cut);
      EXPECT_FALSE(decodeSurvives(p.oldData, part, p.newData.size())) << "cut at " << cut;
    }
  }
}

TEST(Damage, FlippedBytesNeverCrashOrReadOutsideOld) {
  for (const Pair& p : pairs()) {
    Bytes delta = encode(p.oldData, p.newData);
    size_t failures = 0, trials = 0;
    for (size_t at = 0; at < delta.size(); at += 1 + delta.size() / 300) {
      for (uint8_t mask : {0x01, 0x80, 0xFF}) {
        Bytes bad = delta;
        bad[at] ^= mask;
        ++trials;
        bool finished = decodeSurvives(p.oldData, bad, SIZE_MAX / 2);
        failures += !finished;
      }
    }
    // Most damage is noticed by the decoder itself; the container's checksums catch the rest.
    if (p.coded) {
      EXPECT_GT(failures, trials / 2);
    }
  }
}

TEST(Damage, OldOfAnotherSizeIsRefused) {
  Bytes oldData = wordy(5000, 3), newData = wordy(6000, 4);
  Bytes delta = encode(oldData, newData);
  Bytes shorter(oldData.begin(), oldData.end() - 1);
  EXPECT_FALSE(decodeSurvives(shorter, delta, newData.size()));
}

TEST(Damage, HostileHeadersAreRefused) {
  const Bytes cases[] = {
      // Old size 0 and a new size of 2^63: beyond every limit.
      {'V', 'X', 'D', '3', 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0, 0},
      // Too many code ranges.
      {'V', 'X', 'D', '3', 0, 1, 0xFF, 0x7F},
      // A coded chunk of 5 bytes whose payload claims all 5: it would be stored.
      {'V', 'X', 'D', '3', 0, 5, 0, 0, 6, 1, 2, 3, 4, 5},
      // A code range outside its file: 1 byte of code in an empty old file.
      {'V', 'X', 'D', '3', 0, 1, 1, 0, 1, 0, 0, 'x'},
  };
  for (const Bytes& delta : cases) EXPECT_FALSE(decodeSurvives({}, delta, 1 << 21));
}

}  // namespace
}  // namespace vxcodec::test
