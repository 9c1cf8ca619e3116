// How far back a match into the new content may reach: to the first byte written, not one before.
// The delta is made by hand with the codec's own symbol models, since the encoder never writes such
// a match.
#include <gtest/gtest.h>

#include <string>

#include "codec/range_coder.h"
#include "codec/symbol_model.h"
#include "codec/tests/memory_streams.h"

namespace vxcodec::test {
namespace {

constexpr uint64_t kMatchLength = 64;

// Old content of `oldSize` bytes (no code ranges); one coded chunk: the literals "ab", then a match
// of kMatchLength into the new content whose coded distance value is `u` (distance u + 1).
Bytes twoLiteralsThenNewMatch(uint64_t oldSize, uint64_t u) {
  Bytes payload;
  RangeEncoder rc(payload, true);
  SymbolModel model;
  CoderState state;
  for (auto& rep : state.reps) rep = oldSize;
  unsigned prev = 0;
  for (unsigned pos = 0; pos < 2; ++pos) {
    unsigned kind = kLiteral, byte = "ab"[pos];
    model.codeKind(rc, kind, state.state, pos % kPosStates);
    model.codeLiteral(rc, byte, prev, 0, pos % kPosStates, state);
    state.advance(kind);
    prev = byte;
  }
  unsigned kind = kNewMatch, ps = 2 % kPosStates;
  model.codeKind(rc, kind, state.state, ps);
  uint64_t length = kMatchLength - kMinMatch;
  model.matchLength.code(rc, length, ps);
  model.newDistance.code(rc, u, SymbolModel::lengthContext(kMatchLength));
  rc.finish();

  const uint8_t newSize = uint8_t(2 + kMatchLength);
  EXPECT_LT(payload.size(), 128u);  // so every number below is one varint byte
  Bytes delta = {'V', 'X', 'D', '3', uint8_t(oldSize), newSize, 0, 0, uint8_t(payload.size() + 1)};
  delta.insert(delta.end(), payload.begin(), payload.end());
  return delta;
}

TEST(MatchReach, ANewMatchReachesBackToTheFirstByteAndNoFurther) {
  struct Case {
    uint64_t u;
    const char* result;  // the new content, or null for the decode error
  };
  const std::string repeatedB = "a" + std::string(kMatchLength + 1, 'b');
  std::string alternating;
  for (uint64_t i = 0; i < 2 + kMatchLength; ++i) alternating += "ab"[i % 2];
  const Case cases[] = {{0, repeatedB.c_str()}, {1, alternating.c_str()}, {2, nullptr}};
  // Without old content, and with old content that one byte before the start would otherwise reach.
  for (uint64_t oldSize : {0u, 100u}) {
    Bytes oldData(oldSize, 'o');
    for (const Case& c : cases) {
      SCOPED_TRACE("old size " + std::to_string(oldSize) + ", distance " + std::to_string(c.u + 1));
      MemoryOld old(oldData);
      Bytes delta = twoLiteralsThenNewMatch(oldSize, c.u);
      MemoryInput in(delta);
      MemoryOutput out;
      if (c.result) {
        decodeDelta(old, in, out);
        EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), c.result);
      } else {
        try {
          decodeDelta(old, in, out);
          ADD_FAILURE() << "decoded";
        } catch (const DecodeError& e) {
          EXPECT_STREQ(e.what(), "match distance out of range");
        }
        EXPECT_TRUE(out.bytes.empty());
      }
    }
  }
}

}  // namespace
}  // namespace vxcodec::test
