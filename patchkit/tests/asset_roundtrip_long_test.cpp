// Long tier (VX_LONG=1): the game's assets at the large scale (images of 1024 x 1024 and more,
// archives of MBs) through `patchkit build` and `patchkit apply`, each compressed file's blob a
// fraction of a plain delta. Exits 77 (skipped) outside the long tier.
#include <cstdio>
#include <cstdlib>

#include "asset_roundtrip.h"

int main() {
  if (!std::getenv("VX_LONG")) {
    std::puts("skipped: long tier only (VX_LONG=1)");
    return 77;
  }
  vxtest::AssetRoundTrip trip = vxtest::roundTripAssets(vxtest::AssetScale::Large);
  if (!trip.failure.empty()) {
    std::printf("FAILED: %s\n", trip.failure.c_str());
    return 1;
  }
  int failed = 0;
  uint64_t blobs = 0, plain = 0;
  for (const auto& [path, sizes] : trip.changed) {
    std::printf("%-22s blob %10llu  plain delta %10llu\n", path.c_str(), static_cast<unsigned long long>(sizes.blob),
                static_cast<unsigned long long>(sizes.plain));
    blobs += sizes.blob;
    plain += sizes.plain;
    bool compressed = path.find(".png") != std::string::npos || path.find(".zip") != std::string::npos ||
                      path.find(".gz") != std::string::npos;
    if (compressed && sizes.blob * 10 > sizes.plain * 9) {
      std::printf("FAILED: %s is not seen through\n", path.c_str());
      failed = 1;
    }
  }
  std::printf("%s: patch %llu bytes, changed files' blobs %llu against %llu in plain deltas\n",
              failed ? "FAILED" : "ok", static_cast<unsigned long long>(trip.patchSize),
              static_cast<unsigned long long>(blobs), static_cast<unsigned long long>(plain));
  return failed;
}
