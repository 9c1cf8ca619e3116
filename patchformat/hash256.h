// SHA-256 (FIPS 180-4), written here so the engine needs no crypto library. It names file contents
// and guards every part of a patch.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vxpatch {

struct Hash256 {
  std::array<uint8_t, 32> bytes{};
  bool operator==(const Hash256& o) const { return bytes == o.bytes; }
  bool operator!=(const Hash256& o) const { return bytes != o.bytes; }
  bool operator<(const Hash256& o) const { return bytes < o.bytes; }
  std::string hex() const;
};

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t n);
  Hash256 finish();  // the object is spent afterwards

 private:
  void compress(const uint8_t* blocks, size_t count);
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_;
  uint64_t length_ = 0;  // bytes fed so far
};

Hash256 sha256(const void* data, size_t n);

}  // namespace vxpatch
