/*
 * Runs the SHA-256 compression over whole 64-byte blocks and updates the eight state words in
 * place; padding and length are left to the caller. compressHardware returns false with the state
 * untouched when the processor lacks the instructions, and compressPortable can then be given the
 * same arguments. Both take their constants from kRound and add the state from before a block to
 * the result of its 64 rounds.
 */
#include "patchformat/sha256_blocks.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace vxpatch::sha256_detail {
namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31, as a shift by 32 is undefined; the calls here use 2 to 25.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t bigSigma0(uint32_t x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
inline uint32_t bigSigma1(uint32_t x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }
inline uint32_t smallSigma0(uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
inline uint32_t smallSigma1(uint32_t x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }

// One round without the seven moves of the working variables: the caller renames them instead,
// so only d and h are written. kw is the round constant plus the message word.
inline void round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g, uint32_t& h,
                  uint32_t kw) {
  // The middle term takes the bit of f where e has a 1 and the bit of g where it has a 0, without
  // needing a NOT.
  h += bigSigma1(e) + (g ^ (e & (f ^ g))) + kw;
  // Has to stand between the two updates of h: d takes the first sum only, without the part
  // computed from a, b and c.
  d += h;
  // The last term is the majority: a bit is 1 where at least two of a, b and c have it.
  h += bigSigma0(a) + ((a & b) | (c & (a | b)));
}

// After eight renamed rounds every variable is back under its own name.
inline void eightRounds(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f, uint32_t& g,
                        uint32_t& h, const uint32_t* k, const uint32_t* w) {
  round(a, b, c, d, e, f, g, h, k[0] + w[0]);
  // The round before left the new a in h and the new e in d, so those two are passed in the places
  // of a and e, and the rest shift along.
  round(h, a, b, c, d, e, f, g, k[1] + w[1]);
  round(g, h, a, b, c, d, e, f, k[2] + w[2]);
  round(f, g, h, a, b, c, d, e, k[3] + w[3]);
  round(e, f, g, h, a, b, c, d, k[4] + w[4]);
  round(d, e, f, g, h, a, b, c, k[5] + w[5]);
  round(c, d, e, f, g, h, a, b, k[6] + w[6]);
  round(b, c, d, e, f, g, h, a, k[7] + w[7]);
}

// The message schedule is a ring of the last 16 words, each replaced by the word 16 later.
inline void nextSixteenWords(uint32_t* w) {
  // For word t the indexes j + 14, j + 9 and j + 1 reach t-2, t-7 and t-15, and w[j] itself still
  // holds t-16. The loop must run upwards: at j = 2 it needs w[0] already replaced, as word 18
  // depends on word 16.
  for (int j = 0; j < 16; ++j) w[j] += smallSigma1(w[(j + 14) & 15]) + w[(j + 9) & 15] + smallSigma0(w[(j + 1) & 15]);
}

#if defined(__i386__) || defined(__x86_64__)
bool cpuHasShaInstructions() {
  unsigned a, b, c, d;
  // The compression also uses byte shuffles and blends, so SSSE3 and SSE4.1 are required besides
  // SHA. __get_cpuid returns 0 when the processor does not offer the leaf.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3)) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}

// Two rounds per sha256rnds2; the state lives as ABEF and CDGH, the layout the instructions use.
__attribute__((target("sha,sse4.1,ssse3"))) void compressWithShaInstructions(uint32_t* state, const uint8_t* blocks,
                                                                             size_t count) {
  // Reverses the bytes within each 32-bit lane, since SHA-256 reads its words big-endian and x86
  // loads them little-endian.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // Register names list the lanes from highest to lowest, so dcba has state[0] in its lowest lane.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (size_t n = 0; n < count; ++n, blocks += 64) {
    __m128i savedAbef = abef, savedCdgh = cdgh;
    __m128i w[4];
    for (int g = 0; g < 16; ++g) {
      // w is a ring of four groups of four words; m is the oldest group and is overwritten with
      // the new one.
      __m128i& m = w[g & 3];
      if (g < 4) {
        m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byteSwap);
      } else {
        // w[g-4] is m itself; w[g-3], w[g-2], w[g-1] are the other three.
        __m128i t = _mm_sha256msg1_epu32(m, w[(g - 3) & 3]);
        // Shifting the joined pair by one word picks words t-7 to t-4, the middle term of the
        // schedule for four words at once.
        t = _mm_add_epi32(t, _mm_alignr_epi8(w[(g - 1) & 3], w[(g - 2) & 3], 4));
        // Adds the smallSigma1 terms. The upper two words need the lower two of this same group,
        // which the instruction handles itself.
        m = _mm_sha256msg2_epu32(t, w[(g - 1) & 3]);
      }
      __m128i k = _mm_add_epi32(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
      // Uses the lower two words of k. The old abef is what CDGH becomes after two rounds, so the
      // result goes into cdgh and the two variables swap roles; the second call, with the upper
      // words moved down by 0x0E, swaps them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(k, 0x0E));
    }
    abef = _mm_add_epi32(abef, savedAbef);
    cdgh = _mm_add_epi32(cdgh, savedCdgh);
  }
  // Undoes the rearrangement from the start, so the state is stored in the order a to h that
  // compressPortable uses as well.
  __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

bool compressHardware(uint32_t state[8], const uint8_t* blocks, size_t count) {
#if defined(__i386__) || defined(__x86_64__)
  // The processor is asked once, on the first call, and the answer is kept for later ones.
  static const bool available = cpuHasShaInstructions();
  if (!available) return false;
  compressWithShaInstructions(state, blocks, count);
  return true;
#else
  (void)state, (void)blocks, (void)count;
  return false;
#endif
}

void compressPortable(uint32_t state[8], const uint8_t* blocks, size_t count) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (size_t n = 0; n < count; ++n, blocks += 64) {
    uint32_t w[16];
    // Assembles big-endian words by shifts, whatever the host's byte order or the alignment of
    // blocks: 0x61, 0x62, 0x63, 0x80 become 0x61626380.
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(blocks[4 * i]) << 24 | uint32_t(blocks[4 * i + 1]) << 16 | uint32_t(blocks[4 * i + 2]) << 8 |
             uint32_t(blocks[4 * i + 3]);
    const uint32_t saved[8] = {a, b, c, d, e, f, g, h};
    for (int r = 0; r < 64; r += 16) {
      // The first 16 rounds take the message words as they are; the ring then advances at r = 16,
      // 32 and 48.
      if (r) nextSixteenWords(w);
      eightRounds(a, b, c, d, e, f, g, h, kRound + r, w);
      eightRounds(a, b, c, d, e, f, g, h, kRound + r + 8, w + 8);
    }
    a += saved[0], b += saved[1], c += saved[2], d += saved[3];
    e += saved[4], f += saved[5], g += saved[6], h += saved[7];
  }
  state[0] = a, state[1] = b, state[2] = c, state[3] = d;
  state[4] = e, state[5] = f, state[6] = g, state[7] = h;
}

}  // namespace vxpatch::sha256_detail
