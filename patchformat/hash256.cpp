/*
 * Computes SHA-256 over data fed in pieces of any size. update() compresses whole 64-byte blocks
 * and keeps the rest in buffer_ for the next call; finish() pads through update() and reads the
 * digest from state_.
 */
#include "patchformat/hash256.h"

#include <cstring>

#include "patchformat/sha256_blocks.h"

namespace vxpatch {

std::string Hash256::hex() const {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(64);
  for (uint8_t b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::compress(const uint8_t* blocks, size_t count) {
  if (!sha256_detail::compressHardware(state_.data(), blocks, count))
    sha256_detail::compressPortable(state_.data(), blocks, count);
}

void Sha256::update(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t used = length_ % 64;
  length_ += n;
  // Top up the partial block first: with 60 bytes held and 10 new ones, 4 complete the block and 6
  // remain for the buffer.
  if (used) {
    size_t take = n < 64 - used ? n : 64 - used;
    std::memcpy(buffer_.data() + used, p, take);
    p += take;
    n -= take;
    if (used + take < 64) return;
    compress(buffer_.data(), 1);
  }
  compress(p, n / 64);
  p += n / 64 * 64;
  n %= 64;
  if (n) std::memcpy(buffer_.data(), p, n);
}

Hash256 Sha256::finish() {
  // Taken before padding, because update() adds the padding to length_ too.
  uint64_t bits = length_ * 8;
  uint8_t pad[72] = {0x80};
  size_t used = length_ % 64;
  // The padding must leave 8 bytes for the bit count at a block's end. With 3 bytes used it is 53,
  // and 3 + 53 + 8 = 64; with 60 used it is also 60, spilling into a second block.
  size_t padLen = (used < 56 ? 56 : 120) - used;
  for (int i = 0; i < 8; ++i) pad[padLen + i] = uint8_t(bits >> (56 - 8 * i));
  update(pad, padLen + 8);
  Hash256 h;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) h.bytes[4 * i + j] = uint8_t(state_[i] >> (24 - 8 * j));
  return h;
}

Hash256 sha256(const void* data, size_t n) {
  Sha256 s;
  s.update(data, n);
  return s.finish();
}

}  // namespace vxpatch
