// A SHA-256 that hashes on a thread of its own, so a second hash of the same bytes costs the
// caller only a copy: what a delta makes is hashed once per file on the decoder's thread and once
// whole, for the blob's output hash, here. Two buffers of kPiece bytes.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "patchformat/hash256.h"

namespace vxapply {

class ConcurrentSha256 {
 public:
  static constexpr size_t kPiece = size_t(1) << 20;

  ConcurrentSha256();
  ~ConcurrentSha256();
  ConcurrentSha256(const ConcurrentSha256&) = delete;
  ConcurrentSha256& operator=(const ConcurrentSha256&) = delete;

  void update(const uint8_t* data, size_t n);
  vxpatch::Hash256 finish();  // the object is spent afterwards

 private:
  void handOver();  // waits for the hasher to finish its piece, then gives it the filled one
  void run();

  std::unique_ptr<uint8_t[]> filling_, hashing_;
  size_t filled_ = 0, toHash_ = 0;
  bool quit_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  vxpatch::Sha256 sha_;
  std::thread hasher_;
};

}  // namespace vxapply
