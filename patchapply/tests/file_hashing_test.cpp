// Hashing many files at once: the hashes of each, progress counted exactly on the calling thread,
// the same failure whatever the threads' timing and order, the largest files read first, and a Stop
// that ends the hashing.
#include "patchapply/file_hashing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "codec/parallel_for.h"
#include "faulty_file_system.h"
#include "patchapply/posix_file_system.h"
#include "tests/support/folder_tree.h"
#include "tests/support/noise.h"
#include "tests/support/temp_folder.h"

namespace vxapply::testing {
namespace {

struct Folder {
  vxtest::TempFolder temp;
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  std::vector<uint64_t> sizes;
  uint64_t total = 0;
  Folder() {
    // Sizes on both sides of the read buffer, so files need one read, several, or none.
    for (size_t i = 0; i < 24; ++i) {
      size_t size = i % 5 == 0 ? 0 : i % 3 == 0 ? kHashBuffer * 2 + 4097 * i : 1000 * i * i;
      paths.push_back("d" + std::to_string(i % 4) + "/f" + std::to_string(i));
      contents.push_back(vxtest::noise(size, uint32_t(i + 1)));
      vxtest::writeFile(temp.path() / paths.back(), contents.back());
      sizes.push_back(size);
      total += size;
    }
  }
};

struct Stopped {};

// Notes the order files are opened in, from every thread.
class OpeningOrder : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  std::unique_ptr<ReadableFile> openRead(const std::string& path) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      opened_.push_back(path);
    }
    return PosixFileSystem::openRead(path);
  }
  std::vector<std::string> opened() const { return opened_; }

 private:
  std::mutex lock_;
  std::vector<std::string> opened_;
};

TEST(FileHashing, HashesEveryFileAndReportsEachStepOnce) {
  Folder folder;
  PosixFileSystem posix(folder.temp.path().string());
  FaultyFileSystem counting(posix);
  struct Case {
    const char* name;
    FileSystem& fs;
  } cases[] = {{"on several threads", posix}, {"one file at a time", counting}};
  EXPECT_TRUE(posix.readsInParallel());
  EXPECT_FALSE(counting.readsInParallel());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::thread::id caller = std::this_thread::get_id();
    HashProgress progress;
    progress.every = 300000;
    progress.carried = 123;
    size_t calls = 0;
    progress.call = [&] {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      ++calls;
    };
    std::vector<vxpatch::Hash256> hashes = hashFiles(c.fs, folder.paths, folder.sizes, progress);
    ASSERT_EQ(hashes.size(), folder.paths.size());
    for (size_t i = 0; i < hashes.size(); ++i)
      EXPECT_EQ(hashes[i], vxpatch::sha256(folder.contents[i].data(), folder.contents[i].size())) << folder.paths[i];
    EXPECT_EQ(calls, (folder.total + 123) / progress.every);
    EXPECT_EQ(progress.carried, (folder.total + 123) % progress.every);
  }
}

TEST(FileHashing, TheFirstFailingPathIsReportedWhateverTheTiming) {
  Folder folder;
  PosixFileSystem posix(folder.temp.path().string());
  std::vector<std::string> paths = folder.paths;
  std::vector<uint64_t> sizes = folder.sizes;
  // The later one is expected largest, so it is read first.
  paths.insert(paths.begin() + 20, "d1/missing-later");
  sizes.insert(sizes.begin() + 20, uint64_t(1) << 40);
  paths.insert(paths.begin() + 7, "d0/missing-first");
  sizes.insert(sizes.begin() + 7, 1);
  for (int run = 0; run < 5; ++run) {
    HashProgress progress;
    try {
      hashFiles(posix, paths, sizes, progress);
      ADD_FAILURE() << "no failure";
    } catch (const FsError& e) {
      EXPECT_EQ(e.path(), "d0/missing-first");
      EXPECT_EQ(e.failure(), FsFailure::NotFound);
    }
  }
}

// Each thread takes the next file in the order of reading; a file is opened by the thread that
// took it, so it can be overtaken only by files taken at most one per other thread before it.
TEST(FileHashing, TheLargestFilesAreReadFirst) {
  if (vxcodec::resolveThreads(0) < 2) GTEST_SKIP() << "one core: files are read in path order";
  Folder folder;
  OpeningOrder recording(folder.temp.path().string());
  HashProgress progress;
  hashFiles(recording, folder.paths, folder.sizes, progress);
  std::vector<std::string> opened = recording.opened();
  ASSERT_EQ(opened.size(), folder.paths.size());
  std::vector<size_t> bySize(folder.paths.size());
  for (size_t i = 0; i < bySize.size(); ++i) bySize[i] = i;
  std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return folder.sizes[a] > folder.sizes[b]; });
  for (size_t rank = 0; rank < bySize.size(); ++rank) {
    size_t at = size_t(std::find(opened.begin(), opened.end(), folder.paths[bySize[rank]]) - opened.begin());
    EXPECT_LT(at, rank + kHashThreads) << folder.paths[bySize[rank]];
    EXPECT_LT(rank, at + kHashThreads) << folder.paths[bySize[rank]];
  }
}

TEST(FileHashing, AStopFromTheProgressEndsTheHashing) {
  Folder folder;
  PosixFileSystem posix(folder.temp.path().string());
  HashProgress progress;
  progress.every = 1;
  size_t calls = 0;
  progress.call = [&] {
    ++calls;
    throw Stopped{};
  };
  EXPECT_THROW(hashFiles(posix, folder.paths, folder.sizes, progress), Stopped);
  EXPECT_EQ(calls, 1u);
}

}  // namespace
}  // namespace vxapply::testing
