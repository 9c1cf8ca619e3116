// Generators of test inputs shared by the codec's tests and its fuzzer's seeds.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "codec/little_endian.h"
#include "tests/support/noise.h"

namespace vxcodec::test {

using Bytes = std::vector<uint8_t>;

inline Bytes randomBytes(size_t n, uint32_t seed) { return vxtest::noise<Bytes>(n, seed); }

// Text-like bytes: few distinct values, repetitive, so that matching and modelling both matter.
inline Bytes wordy(size_t n, uint32_t seed) {
  static const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "update ", "file ", "\n"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % 7];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// A minimal 32-bit PE image whose one code section is `code`.
inline Bytes peImage(const Bytes& code) {
  Bytes img(0x200, 0);
  img[0] = 'M';
  img[1] = 'Z';
  vxcodec::storeLe32(&img[0x3C], 0x40);
  vxcodec::storeLe32(&img[0x40], 0x4550);
  img[0x44] = 0x4C;  // i386
  img[0x45] = 0x01;
  img[0x46] = 1;  // one section, no optional header
  uint8_t* sec = &img[0x40 + 24];
  std::memcpy(sec, ".text", 5);
  vxcodec::storeLe32(sec + 16, uint32_t(code.size()));
  vxcodec::storeLe32(sec + 20, 0x200);
  vxcodec::storeLe32(sec + 36, 0x60000020);
  img.insert(img.end(), code.begin(), code.end());
  return img;
}

// x86-like code: filler with calls (E8 rel32) to a fixed set of function starts. `insertAt`
// adds `inserted` bytes of new code there, which moves every call site behind it, so their rel32
// operands change although the targets before the insertion do not move.
inline Bytes callHeavyCode(size_t n, size_t insertAt, size_t inserted, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> targets;
  for (int i = 0; i < 64; ++i) targets.push_back(uint32_t(rng() % (n / 2)));
  Bytes code;
  std::mt19937 body(seed + 1);
  while (code.size() < n) {
    if (insertAt && code.size() >= insertAt) {
      Bytes extra = randomBytes(inserted, seed + 2);
      code.insert(code.end(), extra.begin(), extra.end());
      insertAt = 0;
    }
    if (body() % 4 == 0) {
      uint32_t target = targets[body() % targets.size()];
      uint32_t rel = target - uint32_t(code.size() + 0x200 + 5);
      code.push_back(0xE8);
      for (int i = 0; i < 4; ++i) code.push_back(uint8_t(rel >> (8 * i)));
    } else {
      static const uint8_t ops[] = {0x8B, 0x45, 0x08, 0x89, 0xC1, 0x50, 0x51, 0x83, 0xC4, 0x04, 0x5D, 0xC3};
      code.push_back(ops[body() % sizeof ops]);
    }
  }
  code.resize(n);
  return code;
}

// Unfiltered code of `functions` functions, each with rel32 calls and absolute 32-bit addresses
// of other functions' starts. Version 1 grows some functions, so every function behind them moves
// and each reference changes by an amount that depends on where its source and target lie.
inline Bytes movedReferences(unsigned functions, int version, uint32_t seed) {
  std::mt19937 layout(seed);
  std::vector<size_t> length(functions), growth(functions);
  for (unsigned f = 0; f < functions; ++f) {
    length[f] = 400 + layout() % 1600;
    growth[f] = layout() % 16 == 0 ? 16 * (1 + layout() % 4) : 0;
  }
  std::vector<uint32_t> start(functions);
  uint32_t at = 0;
  for (unsigned f = 0; f < functions; ++f) {
    start[f] = at;
    at += uint32_t(length[f] + (version ? growth[f] : 0));
  }
  Bytes code(at, 0x90);
  for (unsigned f = 0; f < functions; ++f) {
    std::mt19937 body(seed * 1000 + f);
    for (size_t i = 0; i + 6 <= length[f]; i += 8) {
      uint8_t* p = &code[start[f] + i];
      uint32_t target = start[body() % functions];
      if (body() % 2) {
        p[0] = 0xE8;
        vxcodec::storeLe32(p + 1, target - (start[f] + uint32_t(i) + 5));
      } else {
        p[0] = 0x68;  // push imm32
        vxcodec::storeLe32(p + 1, 0x10000000 + target);
      }
      p[5] = uint8_t(body());
    }
  }
  return code;
}

}  // namespace vxcodec::test
