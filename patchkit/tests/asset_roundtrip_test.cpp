// A game's assets through the builder and the applier: the folder comes out as the new release,
// and what seeing through deflate saves is there (so a transform silently left off fails here).
#include <gtest/gtest.h>

#include "asset_roundtrip.h"

namespace vxtest {
namespace {

TEST(AssetRoundTrip, CompressedAssetsCostAFractionOfPlainDeltas) {
  AssetRoundTrip trip = roundTripAssets(AssetScale::Small);
  ASSERT_EQ(trip.failure, "");
  struct Case {
    const char* path;
    double atMost;  // of the plain delta's size
  };
  // clang-format off
  const Case cases[] = {
      {"textures/hero.png", 0.1},   // a few pixels drawn again
      {"textures/tiles.png", 0.5},  // a tile recoloured
      {"textures/sheet.png", 0.9},  // the same tiles laid out anew
      {"data/levels.zip", 0.5},     // a deflated entry edited, a stored one patched
      {"data/strings.txt.gz", 0.5},
  };
  // clang-format on
  for (const Case& c : cases) {
    const AssetSizes& sizes = trip.changed.at(c.path);
    EXPECT_LE(double(sizes.blob), c.atMost * double(sizes.plain))
        << c.path << ": blob " << sizes.blob << ", plain delta " << sizes.plain;
  }
  // Nothing to see through: plain deltas, made together in one blob that costs no more than apart.
  const AssetSizes& engine = trip.changed.at("bin/engine.bin");
  const AssetSizes& config = trip.changed.at("config.ini");
  EXPECT_LE(engine.blob, engine.plain + config.plain);
  EXPECT_EQ(engine.blob, config.blob);
}

}  // namespace
}  // namespace vxtest
