// Deterministic pseudo-random bytes, so fixtures are made, not stored: the same seed gives the same
// bytes on every platform (the generator's output is fixed by the standard).
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace vxtest {

// Bytes is std::string or a vector of bytes.
template <class Bytes = std::string>
Bytes noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size, 0);
  for (auto& b : bytes) b = static_cast<typename Bytes::value_type>(rng());
  return bytes;
}

}  // namespace vxtest
