// First cut: greedy copies of old found through a block hash, the rest as literals.
#include "codec/delta.h"

#include <unordered_map>
#include <vector>

namespace vxcodec {
namespace {

void putVarint(std::vector<uint8_t>& buf, uint64_t v) {
  while (v >= 0x80) {
    buf.push_back(uint8_t(v) | 0x80);
    v >>= 7;
  }
  buf.push_back(uint8_t(v));
}

constexpr size_t kBlock = 32;

uint64_t hashBlock(const uint8_t* p) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < kBlock; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

void encodeDelta(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize,
                 OutputStream& out, const EncodeOptions&) {
  std::unordered_map<uint64_t, uint64_t> index;
  for (uint64_t p = 0; p + kBlock <= oldSize; p += kBlock / 2) index.emplace(hashBlock(oldData + p), p);

  std::vector<uint8_t> buf = {'V', 'X', 'D', '0'};
  putVarint(buf, oldSize);
  putVarint(buf, newSize);
  uint64_t litStart = 0, i = 0;
  auto flushLiterals = [&](uint64_t end) {
    if (end > litStart) {
      buf.push_back(1);
      putVarint(buf, end - litStart);
      buf.insert(buf.end(), newData + litStart, newData + end);
    }
  };
  while (i + kBlock <= newSize) {
    auto it = index.find(hashBlock(newData + i));
    if (it == index.end() || std::equal(newData + i, newData + i + kBlock, oldData + it->second) == false) {
      ++i;
      continue;
    }
    uint64_t p = it->second, len = kBlock;
    while (i + len < newSize && p + len < oldSize && newData[i + len] == oldData[p + len]) ++len;
    flushLiterals(i);
    buf.push_back(2);
    putVarint(buf, p);
    putVarint(buf, len);
    i += len;
    litStart = i;
    if (buf.size() > (1u << 20)) {
      out.write(buf.data(), buf.size());
      buf.clear();
    }
  }
  flushLiterals(newSize);
  buf.push_back(0);
  out.write(buf.data(), buf.size());
}

}  // namespace vxcodec
