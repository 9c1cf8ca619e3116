// A folder's content as the tests see it: every file with its bytes and every folder, by relative
// UTF-8 path with '/'. Written and read back through the plain wide API (with \\?\ for long paths),
// independently of the engine's own file system code.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/noise.h"

namespace engine_test {

struct FolderTree {
  std::map<std::string, std::vector<uint8_t>> files;
  std::set<std::string> folders;  // parents of files are implied
  bool operator==(const FolderTree& o) const { return files == o.files && folders == o.folders; }
};

void writeTree(const std::wstring& root, const FolderTree& tree);
// Everything under root; folders come out explicitly, parents included.
FolderTree readTree(const std::wstring& root);
// Paths in which two trees differ, for a readable failure message.
std::string describeDifference(const FolderTree& expected, const FolderTree& actual);

inline std::vector<uint8_t> noise(size_t size, uint32_t seed) {
  return vxtest::noise<std::vector<uint8_t>>(size, seed);
}

std::wstring widen(const std::string& utf8);

// The old and the new release the engine's tests update between: changed, added, removed and
// unchanged files, a file of several MiB, names outside ASCII, a deeper path, a folder added and one
// removed.
FolderTree oldRelease();
FolderTree newRelease();
extern const char* const kLargeFile;     // changed, several MiB
extern const char* const kAccentedFile;  // changed, name outside ASCII
extern const char* const kDeepFile;      // changed, three folders down

}  // namespace engine_test
