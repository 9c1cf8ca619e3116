// Hashes whole files of a game folder, on several threads when the file system allows it, while
// the calling thread alone hears of the progress: an observer answers on the thread it was called
// from, and its Stop ends the hashing within one piece of each file being read.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patchapply/file_system.h"
#include "patchformat/hash256.h"

namespace vxapply {

// At most this many files are read at once, each through a buffer of at most kHashBuffer bytes.
constexpr unsigned kHashThreads = 8;
constexpr size_t kHashBuffer = size_t(1) << 20;

struct HashProgress {
  uint64_t every = 16u << 20;
  uint64_t carried = 0;        // bytes hashed since the last call, kept from one hashFiles to the next
  std::function<void()> call;  // once per `every` bytes, on the calling thread; may throw to stop
};

// The hashes of the files at `paths`, in that order. `sizes` (one per path, as the caller expects
// them) only order the reading: on several threads the largest files are read first, so a large
// file near the end of `paths` does not leave one thread hashing it alone while the others idle.
// When files fail to be read, the failure of the first of them in `paths` is thrown, whatever the
// order and the threads' timing.
std::vector<vxpatch::Hash256> hashFiles(FileSystem& fs, const std::vector<std::string>& paths,
                                        const std::vector<uint64_t>& sizes, HashProgress& progress);

}  // namespace vxapply
