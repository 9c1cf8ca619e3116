// Pure recipes made by the zlib we link: its deflate is many times faster than our Predictor and,
// where it agrees with it, makes the same bytes. Used only for parameters at which it has been
// seen to agree with our own encoder in this process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/delta.h"
#include "codec/deflate/zlib_predictor.h"

namespace vxcodec::deflate {

// Whether the linked zlib makes what our Predictor makes at `params`, judged once per process
// on a probe that crosses window slides, stored blocks and both kinds of Huffman block.
bool linkedZlibAgrees(const Params& params);

// Raw bytes in, zlib's raw deflate stream at `params` out. The bytes reach zlib in whole pieces
// of twice its window, as if it had all of them at once: then its window slides where our
// Predictor's does, whatever pieces the caller writes.
class ZlibDeflater {
 public:
  ZlibDeflater(const Params& params, OutputStream& out);
  ~ZlibDeflater();
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;
  void write(const uint8_t* raw, size_t n);
  void finish();

  static constexpr size_t kPiece = 2 * Predictor::kWindow, kOutPiece = 16384;

 private:
  struct Stream;
  void deflatePiece(bool final);
  std::unique_ptr<Stream> stream_;
  OutputStream& out_;
  std::unique_ptr<uint8_t[]> in_, outBuf_;
  size_t held_ = 0;
};

// Upper bound of one ZlibDeflater's memory: zlib's state at memLevel 9 (about 390 KiB: window,
// chains, pending symbols), the pieces in and out.
constexpr size_t kZlibDeflaterMemory = (448u << 10) + ZlibDeflater::kPiece + ZlibDeflater::kOutPiece;
// What linkedZlibAgrees holds besides one pure walk of our own, the first time it is asked: the
// probe's bytes and zlib's stream of them.
constexpr size_t kZlibProbeMemory = 448u << 10;

}  // namespace vxcodec::deflate
