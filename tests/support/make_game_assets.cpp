// Writes a game asset folder in two releases (tests/support/game_assets.h), for tests in scripts.
// Usage: make_game_assets OLD_FOLDER NEW_FOLDER [large]
#include <cstdio>
#include <cstring>
#include <exception>

#include "tests/support/game_assets.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "large") != 0)) {
    std::fprintf(stderr, "usage: make_game_assets OLD_FOLDER NEW_FOLDER [large]\n");
    return 2;
  }
  try {
    auto assets = vxtest::gameAssets(argc == 4 ? vxtest::AssetScale::Large : vxtest::AssetScale::Small);
    vxtest::writeGameAssets(assets, argv[1], argv[2]);
    for (const vxtest::AssetPair& a : assets)
      std::printf("%s %s\n", a.old == a.fresh ? "kept" : "changed", a.path.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_game_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
