// The decoder's own allocations stay under kDecodeMemoryBound however large the content: every
// allocation of this program is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "codec/tests/memory_streams.h"
#include "codec/tests/test_data.h"

namespace {
std::atomic<size_t> gLive{0}, gPeak{0};
}

void* operator new(size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  size_t now = gLive += n;
  for (size_t peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
  }
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  void* base = static_cast<char*>(p) - 16;
  gLive -= *static_cast<size_t*>(base);
  std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
// Arrays too: the sanitizers' runtime does not route them through the operator above.
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace vxcodec::test {
namespace {

// Counts bytes written without keeping them, and checks them against the expected content.
class CheckingOutput : public OutputStream {
 public:
  explicit CheckingOutput(const Bytes& expected) : expected_(expected) {}
  void write(const uint8_t* data, size_t n) override {
    mismatch_ = mismatch_ || pos_ + n > expected_.size() || std::memcmp(data, expected_.data() + pos_, n) != 0;
    pos_ += n;
  }
  bool matches() const { return !mismatch_ && pos_ == expected_.size(); }

 private:
  const Bytes& expected_;
  size_t pos_ = 0;
  bool mismatch_ = false;
};

TEST(MemoryBound, DecoderStaysUnderItsBoundOnContentLargerThanTheBound) {
  const size_t size = kDecodeMemoryBound + (16u << 20);
  Bytes oldData = wordy(size, 1);
  Bytes newData(oldData.begin() + 1000, oldData.end());
  for (size_t i = 0; i < newData.size(); i += 4096) newData[i] ^= 0x21;
  Bytes filler = randomBytes(1 << 20, 2);
  newData.insert(newData.begin() + size / 2, filler.begin(), filler.end());
  Bytes delta = encode(oldData, newData);

  MemoryOld old(oldData);
  MemoryInput in(delta);
  CheckingOutput out(newData);
  size_t before = gLive;
  gPeak = before;
  decodeDelta(old, in, out);
  size_t used = gPeak - before;
  EXPECT_TRUE(out.matches());
  EXPECT_LE(used, kDecodeMemoryBound);
  EXPECT_GT(used, size_t(16) << 20);  // the ring of recent new content is counted too
}

}  // namespace
}  // namespace vxcodec::test
