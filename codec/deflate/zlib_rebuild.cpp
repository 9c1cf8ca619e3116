/*
 * Makes deflate streams with the linked zlib and finds out at which parameters they equal our own
 * encoder's. ZlibDeflater gathers raw bytes into fixed pieces, deflates each one when it is full,
 * and sends the rest in finish(). linkedZlibAgrees() runs a generated probe through it and through
 * a Walker, compares the two outputs as the second is written, and remembers the verdict per
 * parameter set.
 */
#include "codec/deflate/zlib_rebuild.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "codec/deflate/recipe_walker.h"
#include "codec/memory_streams.h"

namespace vxcodec::deflate {

namespace {

// Through operator new, so that the memory tests count zlib's state too.
voidpf allocate(voidpf, uInt items, uInt size) { return ::operator new(size_t(items) * size, std::nothrow); }
void release(voidpf, voidpf p) { ::operator delete(p); }

// Words, runs, rows and noise, longer than two windows: matches near and far, lazy choices,
// window slides, and blocks of every kind.
std::vector<uint8_t> probeBytes() {
  std::vector<uint8_t> out;
  // A fixed seed, so each run judges zlib on the same bytes.
  uint32_t s = 0x2545F491u;
  auto next = [&s] { return s = s * 1664525u + 1013904223u; };
  static const char* const kWords[] = {"tile", "map", "sprite", "sound", "level", "the", "of", "patch", "data", "\n"};
  while (out.size() < 96 * 1024) {
    uint32_t r = next() >> 8;
    if (r % 7 == 0) {
      out.insert(out.end(), 3 + r % 300, uint8_t(r >> 12));
    } else if (r % 11 == 0 && out.size() > 2000) {
      size_t dist = 1 + (r >> 4) % std::min<size_t>(out.size(), 40000), len = 3 + (r >> 20) % 200;
      // The source moves along as `out` grows: dist 2 and len 6 repeat the last two bytes three
      // times, like an overlapping deflate match.
      for (size_t i = 0; i < len; ++i) out.push_back(out[out.size() - dist]);
    } else {
      const char* w = kWords[r % 10];
      out.insert(out.end(), w, w + std::strlen(w));
      out.push_back(uint8_t(' ' + (r >> 16) % 3));
    }
  }
  // Noise hardly compresses, which leads to stored blocks.
  for (size_t i = 0; i < 40 * 1024; ++i) out.push_back(uint8_t(next() >> 24));
  size_t textEnd = out.size();
  // The beginning again with every 997th byte raised by one, which breaks up long matches. The
  // first text is out of the window's reach by now.
  for (size_t i = 0; i < 60 * 1024; ++i) out.push_back(uint8_t(out[i % textEnd] + (i % 997 == 0)));
  return out;
}

// Whether what is written equals `expected`, without holding a copy.
class Matches : public OutputStream {
 public:
  explicit Matches(const std::vector<uint8_t>& expected) : expected_(expected) {}
  void write(const uint8_t* p, size_t n) override {
    // Once at_ has passed the end, same_ is already false, so the subtraction is not reached and
    // cannot wrap.
    same_ = same_ && n <= expected_.size() - at_ && std::memcmp(p, expected_.data() + at_, n) == 0;
    at_ += n;
  }
  // The length counts too: output that stops early would leave same_ true.
  bool complete() const { return same_ && at_ == expected_.size(); }

 private:
  const std::vector<uint8_t>& expected_;
  size_t at_ = 0;
  bool same_ = true;
};

bool agrees(const Params& params) {
  const std::vector<uint8_t> probe = probeBytes();
  MemoryOutput theirs;
  {
    // The inner scope frees zlib's state before the Walker is made, so the two do not add up in
    // memory.
    ZlibDeflater zlib(params, theirs);
    zlib.write(probe.data(), probe.size());
    zlib.finish();
  }
  Matches ours(theirs.bytes);
  Walker<RangeDecoder> walker(params, nullptr, ours);
  walker.write(probe.data(), probe.size());
  walker.finish();
  return ours.complete();
}

}  // namespace

bool linkedZlibAgrees(const Params& params) {
  // 0 not yet known, 1 agrees, 2 differs; a race only repeats the probe.
  static std::atomic<uint8_t> known[10][2][4];
  std::atomic<uint8_t>& k = known[params.level % 10][params.memLevel == 9][params.strategy & 3];
  uint8_t v = k.load(std::memory_order_acquire);
  if (v == 0) {
    v = agrees(params) ? 1 : 2;
    k.store(v, std::memory_order_release);
  }
  return v == 1;
}

struct ZlibDeflater::Stream {
  z_stream z{};
};

ZlibDeflater::ZlibDeflater(const Params& params, OutputStream& out)
    : stream_(new Stream), out_(out), in_(new uint8_t[kPiece]), outBuf_(new uint8_t[kOutPiece]) {
  z_stream& z = stream_->z;
  z.zalloc = allocate;
  z.zfree = release;
  // Negative window bits ask for raw deflate, without zlib header or trailer, with a 32 KiB
  // window.
  if (deflateInit2(&z, int(params.level), Z_DEFLATED, -15, int(params.memLevel), int(params.strategy)) != Z_OK)
    throw std::bad_alloc();
}

ZlibDeflater::~ZlibDeflater() { deflateEnd(&stream_->z); }

void ZlibDeflater::write(const uint8_t* raw, size_t n) {
  while (n) {
    size_t k = std::min(n, kPiece - held_);
    std::memcpy(in_.get() + held_, raw, k);
    held_ += k;
    raw += k;
    n -= k;
    // A write of 70000 bytes deflates one piece of 65536 and holds 4464 for later.
    if (held_ == kPiece) deflatePiece(false);
  }
}

void ZlibDeflater::finish() { deflatePiece(true); }

void ZlibDeflater::deflatePiece(bool final) {
  z_stream& z = stream_->z;
  z.next_in = in_.get();
  z.avail_in = uInt(held_);
  int rc;
  do {
    z.next_out = outBuf_.get();
    z.avail_out = uInt(kOutPiece);
    rc = ::deflate(&z, final ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR is no failure here: if the last output exactly filled the buffer, one more call
    // finds nothing to do and writes no bytes.
    if (rc == Z_STREAM_ERROR) throw DecodeError("zlib refused to deflate");
    out_.write(outBuf_.get(), kOutPiece - z.avail_out);
  } while (final ? rc != Z_STREAM_END : z.avail_out == 0);
  // Only now may in_ be filled again: space left in the output means that zlib has taken the whole
  // piece.
  held_ = 0;
}

}  // namespace vxcodec::deflate
