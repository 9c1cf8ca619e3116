// Chooses literals and matches for a stretch of the (filtered) new content.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/hash_chains.h"
#include "codec/suffix_array.h"

namespace vxcodec {

// `literals` bytes as they are, then `length` bytes copied from virtual distance `dist`, or,
// for a difference run, predicted from there (always the last distance used).
struct Command {
  uint64_t literals;
  uint64_t length;
  uint64_t dist;
  bool diffRun;
};

struct MatchContext {
  const uint8_t* oldData;
  uint64_t oldSize;
  const uint8_t* newData;
  uint64_t newSize;
  const SuffixArray* oldIndex;  // over old [oldBase, oldBase + oldIndex->size()), or null
  uint64_t oldBase;
  const HashChains* newChains;  // over new from newBase on
  uint64_t newBase;
};

// Commands covering exactly new [begin, end).
std::vector<Command> parseStretch(const MatchContext& ctx, uint64_t begin, uint64_t end);

// Most memory one parseStretch holds besides the commands it returns.
size_t parseMemoryBound();

}  // namespace vxcodec
