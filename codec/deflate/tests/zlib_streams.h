// Raw deflate streams made by the zlib we link, and content to make them from.
#pragma once
#include <zlib.h>

#include <stdexcept>

#include "codec/tests/test_data.h"

namespace vxcodec::deflate::test {

using vxcodec::test::Bytes;

// `pieces` > 0 hands the input over in pieces of that size, as streaming writers do.
inline Bytes zlibDeflate(const Bytes& raw, int level, int memLevel = 8, int strategy = Z_DEFAULT_STRATEGY,
                         size_t pieces = 0) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, memLevel, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&z, uLong(raw.size())) + 64);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  size_t at = 0;
  int rc;
  do {
    size_t n = pieces ? std::min(pieces, raw.size() - at) : raw.size() - at;
    z.next_in = const_cast<Bytef*>(raw.data() + at);
    z.avail_in = uInt(n);
    at += n;
    rc = ::deflate(&z, at == raw.size() ? Z_FINISH : Z_NO_FLUSH);
  } while (rc == Z_OK && at < raw.size());
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Rows of pixels with a filter byte each, smooth gradients and flat runs, like image data.
inline Bytes imageLike(size_t width, size_t height, uint32_t seed) {
  Bytes noise = vxcodec::test::randomBytes(width * height, seed);
  Bytes out;
  for (size_t y = 0; y < height; ++y) {
    out.push_back(uint8_t(y % 5));
    for (size_t x = 0; x < width; ++x) {
      bool flat = (x / 64 + y / 32) % 3 == 0;
      uint8_t v = flat ? 0 : uint8_t((x * 3 + y * 7) / 4 + (noise[y * width + x] & 3));
      out.push_back(v);
      out.push_back(uint8_t(v / 2));
      out.push_back(flat ? 0 : 255);
    }
  }
  return out;
}

}  // namespace vxcodec::deflate::test
