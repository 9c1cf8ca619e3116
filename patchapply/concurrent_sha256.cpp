/*
 * Copies the caller's bytes into one buffer while a second thread hashes the other, and swaps the
 * two when the first is full. `toHash_`, guarded by `lock_`, says who owns the hashing buffer: the
 * hasher while it is non-zero, the caller's side once it is zero.
 */
#include "patchapply/concurrent_sha256.h"

#include <algorithm>
#include <cstring>

namespace vxapply {

ConcurrentSha256::ConcurrentSha256()
    : filling_(new uint8_t[kPiece]), hashing_(new uint8_t[kPiece]), hasher_([this] { run(); }) {}

ConcurrentSha256::~ConcurrentSha256() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  hasher_.join();
}

void ConcurrentSha256::run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return toHash_ > 0 || quit_; });
    // Tested instead of `quit_`, so a piece already handed over is still hashed before the thread
    // ends.
    if (toHash_ == 0) return;
    // Hashing needs no lock, since handOver swaps nothing until `toHash_` is back to 0.
    hold.unlock();
    sha_.update(hashing_.get(), toHash_);
    hold.lock();
    toHash_ = 0;
    changed_.notify_all();
  }
}

void ConcurrentSha256::handOver() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return toHash_ == 0; });
  std::swap(filling_, hashing_);
  toHash_ = filled_;
  filled_ = 0;
  changed_.notify_all();
}

void ConcurrentSha256::update(const uint8_t* data, size_t n) {
  while (n > 0) {
    size_t take = std::min(n, kPiece - filled_);
    std::memcpy(filling_.get() + filled_, data, take);
    filled_ += take;
    data += take;
    n -= take;
    if (filled_ == kPiece) handOver();
  }
}

vxpatch::Hash256 ConcurrentSha256::finish() {
  if (filled_) handOver();
  std::unique_lock<std::mutex> hold(lock_);
  // The last piece must be in before `sha_` is read on this thread.
  changed_.wait(hold, [this] { return toHash_ == 0; });
  return sha_.finish();
}

}  // namespace vxapply
