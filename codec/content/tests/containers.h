// Small PNG files, zip archives, gzip and zlib streams, made with zlib for the content delta's tests.
#pragma once
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "codec/tests/memory_streams.h"

namespace vxcodec::test {

// windowBits as zlib takes them: 15 zlib, -15 raw deflate, 31 gzip. A memLevel other than 8 or 9
// makes streams that our encoder makes only with corrections.
inline Bytes deflateBytes(const Bytes& raw, int level, int windowBits, int memLevel = 8) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  Bytes out(deflateBound(&z, uLong(raw.size())) + 32);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = uInt(raw.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  ::deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

inline void putBe32(Bytes& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void putLe(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void pngChunk(Bytes& out, const char* type, const uint8_t* data, size_t n) {
  putBe32(out, uint32_t(n));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + n);
  putBe32(out, uint32_t(crc32(0, out.data() + start, uInt(n + 4))));
}

// The PNG row filters' predictions, written here again from the PNG format rather than taken from
// the code under test.
inline uint8_t pngPrediction(uint8_t filter, int left, int up, int upLeft) {
  if (filter == 1) return uint8_t(left);
  if (filter == 2) return uint8_t(up);
  if (filter == 3) return uint8_t((left + up) >> 1);
  if (filter != 4) return 0;
  int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
  return uint8_t(pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft);
}

// An 8-bit RGBA image; each row gets filter type (row % filters), IDAT chunks of chunkSize bytes.
inline Bytes makePng(uint32_t width, uint32_t height, const Bytes& rgba, size_t chunkSize, int level, int filters = 1) {
  Bytes rows;
  const size_t stride = size_t(width) * 4;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t filter = uint8_t(y % filters);
    rows.push_back(filter);
    for (size_t x = 0; x < stride; ++x) {
      uint8_t cur = rgba[y * stride + x];
      int left = x >= 4 ? rgba[y * stride + x - 4] : 0, up = y ? rgba[(y - 1) * stride + x] : 0;
      int upLeft = x >= 4 && y ? rgba[(y - 1) * stride + x - 4] : 0;
      rows.push_back(uint8_t(cur - pngPrediction(filter, left, up, upLeft)));
    }
  }
  Bytes stream = deflateBytes(rows, level, 15);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  putBe32(header, width);
  putBe32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  pngChunk(out, "IHDR", header.data(), header.size());
  const char text[] = "Comment\0made for a test";
  pngChunk(out, "tEXt", reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  for (size_t at = 0; at < stream.size(); at += chunkSize)
    pngChunk(out, "IDAT", stream.data() + at, std::min(chunkSize, stream.size() - at));
  pngChunk(out, "IEND", nullptr, 0);
  return out;
}

struct ZipEntry {
  std::string name;
  Bytes data;
  bool deflated;
};

// Local headers with sizes, or (descriptors) with the sizes in data descriptors behind the data.
inline Bytes makeZip(const std::vector<ZipEntry>& entries, bool descriptors, int level = 6, int memLevel = 8) {
  Bytes out, directory;
  for (const ZipEntry& e : entries) {
    Bytes body = e.deflated ? deflateBytes(e.data, level, -15, memLevel) : e.data;
    uint32_t crc = uint32_t(crc32(0, e.data.data(), uInt(e.data.size())));
    uint16_t flags = descriptors ? 8 : 0, method = e.deflated ? 8 : 0;
    uint64_t header = out.size();
    putLe(out, 0x04034b50, 4);
    putLe(out, 20, 2);
    putLe(out, flags, 2);
    putLe(out, method, 2);
    putLe(out, 0, 4);
    putLe(out, descriptors ? 0 : crc, 4);
    putLe(out, descriptors ? 0 : body.size(), 4);
    putLe(out, descriptors ? 0 : e.data.size(), 4);
    putLe(out, e.name.size(), 2);
    putLe(out, 0, 2);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), body.begin(), body.end());
    if (descriptors) {
      putLe(out, 0x08074b50, 4);
      putLe(out, crc, 4);
      putLe(out, body.size(), 4);
      putLe(out, e.data.size(), 4);
    }
    putLe(directory, 0x02014b50, 4);
    putLe(directory, 20, 2);
    putLe(directory, 20, 2);
    putLe(directory, flags, 2);
    putLe(directory, method, 2);
    putLe(directory, 0, 4);
    putLe(directory, crc, 4);
    putLe(directory, body.size(), 4);
    putLe(directory, e.data.size(), 4);
    putLe(directory, e.name.size(), 2);
    putLe(directory, 0, 4);  // extra and comment lengths
    putLe(directory, 0, 8);  // disk, attributes
    putLe(directory, header, 4);
    directory.insert(directory.end(), e.name.begin(), e.name.end());
  }
  uint64_t start = out.size();
  out.insert(out.end(), directory.begin(), directory.end());
  putLe(out, 0x06054b50, 4);
  putLe(out, 0, 4);
  putLe(out, entries.size(), 2);
  putLe(out, entries.size(), 2);
  putLe(out, directory.size(), 4);
  putLe(out, start, 4);
  putLe(out, 0, 2);
  return out;
}

}  // namespace vxcodec::test
