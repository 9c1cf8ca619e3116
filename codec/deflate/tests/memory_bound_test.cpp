// The Rebuilder's own allocations stay under kRebuilderMemoryBound however long the stream:
// every allocation of this program is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/tests/zlib_streams.h"
#include "codec/tests/memory_streams.h"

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
// The library's own sorts ask for memory without exceptions.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace vxcodec::deflate::test {
namespace {

// Compares with the expected stream without keeping what is written.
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

TEST(RebuilderMemory, StaysUnderItsBoundOnStreamsLargerThanTheBound) {
  Bytes raw = vxcodec::test::wordy(3 * kRebuilderMemoryBound, 8);
  for (size_t i = 0; i < raw.size(); i += 5000) raw[i] ^= 0x40;
  struct Case {
    const char* name;
    int strategy;  // a zlib default stream has a pure recipe; fixed codes need corrections
  };
  for (const Case c : {Case{"pure", Z_DEFAULT_STRATEGY}, Case{"corrected", Z_FIXED}}) {
    SCOPED_TRACE(c.name);
    Bytes stream = zlibDeflate(raw, 6, 8, c.strategy);
    std::optional<Reproduction> r = reproduce(stream.data(), stream.size(), raw.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->recipe.size() > 1, c.strategy != Z_DEFAULT_STRATEGY);
    vxcodec::test::MemoryInput in(r->recipe);
    CheckingOutput out(stream);
    size_t before = gLive;
    gPeak = before;
    {
      Rebuilder rebuilder(in, out);
      for (size_t at = 0; at < raw.size(); at += 65536) {
        rebuilder.write(r->raw.data() + at, std::min<size_t>(65536, raw.size() - at));
      }
      rebuilder.finish();
    }
    EXPECT_TRUE(out.matches());
    EXPECT_LE(gPeak - before, kRebuilderMemoryBound);
    EXPECT_GT(gPeak - before, kRebuilderMemoryBound / 4);  // the count does see the Rebuilder
  }
}

}  // namespace
}  // namespace vxcodec::deflate::test
