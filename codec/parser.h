// Chooses literals and matches for a stretch of the (filtered) new content.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/hash_chains.h"

namespace vxcodec {

// `literals` bytes as they are, then `length` bytes copied from virtual distance `dist`.
struct Command {
  uint64_t literals;
  uint64_t length;
  uint64_t dist;
};

struct MatchContext {
  const uint8_t* oldData;
  uint64_t oldSize;
  const uint8_t* newData;
  uint64_t newSize;
  const HashChains* oldChains;  // over old [oldBase, oldBase + oldSpan), or null
  uint64_t oldBase, oldSpan;
  const HashChains* newChains;  // over new from newBase on
  uint64_t newBase;
};

// Commands covering exactly new [begin, end).
std::vector<Command> parseStretch(const MatchContext& ctx, uint64_t begin, uint64_t end);

}  // namespace vxcodec
