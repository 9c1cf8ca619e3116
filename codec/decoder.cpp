// First cut of the decoder: reads the delta byte by byte, copies in bounded pieces.
#include "codec/delta.h"

#include <algorithm>
#include <vector>

namespace vxcodec {

const size_t kDecodeMemoryBound = 1u << 20;

namespace {

uint8_t getByte(InputStream& in) {
  uint8_t b;
  if (in.read(&b, 1) != 1) throw DecodeError("delta is truncated");
  return b;
}

uint64_t getVarint(InputStream& in) {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    uint8_t b = getByte(in);
    if (shift == 63 && b > 1) break;
    v |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  throw DecodeError("delta has a malformed number");
}

}  // namespace

void decodeDelta(OldSource& old, InputStream& delta, OutputStream& out) {
  uint8_t magic[4];
  for (auto& m : magic) m = getByte(delta);
  if (magic[0] != 'V' || magic[1] != 'X' || magic[2] != 'D' || magic[3] != '0')
    throw DecodeError("not a delta");
  uint64_t oldSize = getVarint(delta), newSize = getVarint(delta);
  if (oldSize != old.size()) throw DecodeError("delta was made for another old size");
  std::vector<uint8_t> buf(64 * 1024);
  uint64_t written = 0;
  for (;;) {
    uint8_t op = getByte(delta);
    if (op == 0) break;
    if (op == 1) {
      uint64_t n = getVarint(delta);
      if (n > newSize - written) throw DecodeError("literal run overruns the new size");
      while (n) {
        size_t part = size_t(std::min<uint64_t>(n, buf.size()));
        size_t got = 0;
        while (got < part) {
          size_t r = delta.read(buf.data() + got, part - got);
          if (!r) throw DecodeError("delta is truncated");
          got += r;
        }
        out.write(buf.data(), part);
        n -= part;
        written += part;
      }
    } else if (op == 2) {
      uint64_t p = getVarint(delta), n = getVarint(delta);
      if (p > oldSize || n > oldSize - p || n > newSize - written) throw DecodeError("copy out of range");
      while (n) {
        size_t part = size_t(std::min<uint64_t>(n, buf.size()));
        old.readAt(p, buf.data(), part);
        out.write(buf.data(), part);
        n -= part;
        p += part;
        written += part;
      }
    } else {
      throw DecodeError("unknown delta command");
    }
  }
  if (written != newSize) throw DecodeError("delta ends early");
}

}  // namespace vxcodec
