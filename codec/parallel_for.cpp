/*
 * Spreads calls of a body over threads: the caller and its helpers draw indexes from one shared
 * counter, so a slow item delays only the thread that drew it.
 */
#include "codec/parallel_for.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vxcodec {

unsigned resolveThreads(unsigned threads) {
  if (threads) return threads;
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

void parallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& body) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto work = [&] {
    for (size_t i; !failed && (i = next++) < count;) {
      try {
        body(i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(errorLock);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  size_t n = std::min<size_t>(resolveThreads(threads), count);
  std::vector<std::thread> pool;
  for (size_t t = 1; t < n; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  // Rethrown only after the joins, since the helpers use this function's locals by reference.
  // Indexes not yet drawn when a body throws may never run.
  if (error) std::rethrow_exception(error);
}

}  // namespace vxcodec
