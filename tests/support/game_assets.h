// A game's asset folder in two releases, in the compressed formats games ship: PNG images (pixels
// changed in some, one sheet laid out anew, one kept), a zip archive with deflated and stored
// entries, a gzip file, and plain files. Compressed with zlib as the tools that make such files
// do; the same bytes every time.
#pragma once
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

namespace vxtest {

enum class AssetScale {
  Small,  // about 1 MB a release: for every test run
  Large,  // about 40 MB a release, images of 1024 x 1024 and more: for the long tier
};

// One file of the folder in both releases.
struct AssetPair {
  std::string path;  // relative, '/' between components
  std::vector<uint8_t> old, fresh;
};

std::vector<AssetPair> gameAssets(AssetScale scale);

// Writes the old release below `oldFolder` and the new one below `newFolder`, making folders as needed.
void writeGameAssets(const std::vector<AssetPair>& assets, const std::filesystem::path& oldFolder,
                     const std::filesystem::path& newFolder);

}  // namespace vxtest
