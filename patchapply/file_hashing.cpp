#include "patchapply/file_hashing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

#include "codec/parallel_for.h"

namespace vxapply {
namespace {

// Thrown in the workers once the calling thread has stopped listening.
struct Abandoned {};

// The byte count the workers add to and the calling thread waits on.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t hashed = 0;
  bool done = false;
  std::atomic<bool> abandoned{false};
  void add(uint64_t n) {
    std::lock_guard<std::mutex> hold(lock);
    hashed += n;
    changed.notify_one();
  }
};

vxpatch::Hash256 hashFile(FileSystem& fs, const std::string& path, Shared& shared) {
  std::unique_ptr<ReadableFile> file = fs.openRead(path);
  uint64_t size = file->size();
  // Not zeroed: every byte is read before it is hashed.
  size_t bufferSize = size_t(std::min<uint64_t>(kHashBuffer, size));
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize ? bufferSize : 1]);
  vxpatch::Sha256 sha;
  for (uint64_t at = 0; at < size;) {
    if (shared.abandoned) throw Abandoned{};
    size_t n = size_t(std::min<uint64_t>(bufferSize, size - at));
    file->readAt(at, buffer.get(), n);
    sha.update(buffer.get(), n);
    at += n;
    shared.add(n);
  }
  return sha.finish();
}

// Largest first on several threads, so the last files to finish are small ones. On one thread
// nothing is gained, and a file system that reads one file at a time keeps seeing path order.
std::vector<size_t> readingOrder(const std::vector<uint64_t>& sizes, unsigned threads) {
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t(0));
  if (threads > 1)
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  return order;
}

}  // namespace

std::vector<vxpatch::Hash256> hashFiles(FileSystem& fs, const std::vector<std::string>& paths,
                                        const std::vector<uint64_t>& sizes, HashProgress& progress) {
  std::vector<vxpatch::Hash256> hashes(paths.size());
  if (paths.empty()) return hashes;
  unsigned threads = fs.readsInParallel() ? std::min(vxcodec::resolveThreads(0), kHashThreads) : 1;
  const std::vector<size_t> order = readingOrder(sizes, threads);
  Shared shared;
  std::vector<std::exception_ptr> failures(paths.size());
  std::atomic<size_t> firstFailed{paths.size()};
  // Every file before the first failed one in `paths` is still read to its end, so that failure is
  // always among those seen; files after it need not be read at all.
  std::thread workers([&] {
    try {
      vxcodec::parallelFor(paths.size(), threads, [&](size_t k) {
        size_t i = order[k];
        if (i > firstFailed) return;
        try {
          hashes[i] = hashFile(fs, paths[i], shared);
        } catch (const Abandoned&) {
          throw;
        } catch (...) {
          failures[i] = std::current_exception();
          for (size_t seen = firstFailed; i < seen && !firstFailed.compare_exchange_weak(seen, i);) {
          }
        }
      });
    } catch (...) {
    }
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.done = true;
    shared.changed.notify_one();
  });
  try {
    uint64_t seen = 0;
    for (bool done = false; !done;) {
      {
        std::unique_lock<std::mutex> hold(shared.lock);
        shared.changed.wait(hold,
                            [&] { return shared.done || progress.carried + shared.hashed - seen >= progress.every; });
        progress.carried += shared.hashed - seen;
        seen = shared.hashed;
        done = shared.done;
      }
      for (; progress.carried >= progress.every; progress.carried -= progress.every)
        if (progress.call) progress.call();
    }
  } catch (...) {
    shared.abandoned = true;
    workers.join();
    throw;
  }
  workers.join();
  if (firstFailed < paths.size()) std::rethrow_exception(failures[firstFailed]);
  return hashes;
}

}  // namespace vxapply
