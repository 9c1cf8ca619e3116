// A game's compressed assets (tests/support/game_assets.h) through `patchkit build` and
// `patchkit apply` as a publisher and a player run them, with what seeing through the compression
// saved: each changed file's blob in the patch beside a plain delta of the same pair.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "tests/support/game_assets.h"

namespace vxtest {

struct AssetSizes {
  uint64_t blob = 0;   // in the patch
  uint64_t plain = 0;  // a plain codec delta of the same old and new file
};

struct AssetRoundTrip {
  std::string failure;  // empty when the build and the apply succeeded and the folder is the new release
  std::map<std::string, AssetSizes> changed;
  uint64_t patchSize = 0;
};

AssetRoundTrip roundTripAssets(AssetScale scale);

}  // namespace vxtest
