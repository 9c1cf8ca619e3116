// Greedy parse with one step of lookahead, on estimated bit costs.
#include "codec/parser.h"

#include <algorithm>
#include <cstring>

#include "codec/format.h"
#include "codec/symbol_model.h"

namespace vxcodec {
namespace {

constexpr int kLiteralBits = 6;
constexpr unsigned kNewDepth = 24;
constexpr int kOldNeighbours = 8;  // suffixes either side of the longest match, for closer ones
constexpr uint64_t kNiceLength = 512;
constexpr uint64_t kMinChainMatch = 4;
constexpr unsigned kRunMaxDiffering = 7;  // of any 16 bytes in a difference run
constexpr uint64_t kRunEqualBreak = 512;  // equal bytes that end a difference run

unsigned bitCount(uint32_t v) {
  unsigned n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

uint64_t commonLength(const uint8_t* a, const uint8_t* b, uint64_t limit) {
  uint64_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      while (a[n] == b[n]) ++n;
      return n;
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

int lengthBits(uint64_t len) {
  uint64_t v = len - kMinMatch;
  return v < 8 ? 4 : v < 16 ? 5 : v < 271 ? 10 : 14 + 2 * int(bitLength(v));
}

int distanceBits(uint64_t v) { return 6 + (v < 4 ? 0 : int(bitLength(v)) - 1); }

struct Candidate {
  uint64_t length = 0;
  uint64_t dist = 0;
  int gain = 0;  // bits saved against literals
  bool diffRun = false;
};

// Bytes of a difference run ending on an equal byte, and how many of them differ.
struct Run {
  uint64_t length = 0, differing = 0;
};

Run approximateRun(const uint8_t* src, const uint8_t* here, uint64_t limit) {
  Run run;
  uint32_t recent = 0;  // one bit per byte of the last 32, set where they differ
  uint64_t differing = 0, equalSince = 0;
  for (uint64_t k = 0; k < limit; ++k) {
    bool equal = src[k] == here[k];
    recent = (recent << 1) | !equal;
    if (bitCount(recent & 0xFFFF) > kRunMaxDiffering) break;
    if (!equal) {
      ++differing;
      equalSince = k + 1;
    } else if (k + 1 - equalSince >= kRunEqualBreak) {
      run.length = equalSince;  // a plain match codes what follows for less
      run.differing = differing;
      break;
    } else {
      run.length = k + 1;
      run.differing = differing;
    }
  }
  return run;
}

struct Parser {
  const MatchContext& c;
  uint64_t end;
  uint64_t reps[4];
  int64_t oldShift = 0;
  bool anchored = false;

  // Length of the match at virtual distance d from pos, within the stretch and the old content.
  uint64_t matchAt(uint64_t d, uint64_t pos, uint64_t limit) const {
    Source s = locate(d, pos, c.oldSize);
    if (!s.valid) return 0;
    if (s.inOld) return commonLength(c.oldData + s.at, c.newData + pos, std::min(limit, c.oldSize - s.at));
    return commonLength(c.newData + s.at, c.newData + pos, limit);
  }

  void consider(Candidate& best, uint64_t len, uint64_t dist, int cost, bool diffRun = false) const {
    int gain = int(std::min<uint64_t>(len, 1u << 20)) * kLiteralBits - cost;
    if (gain > best.gain || (gain == best.gain && len > best.length)) best = {len, dist, gain, diffRun};
  }

  // A difference run from the last distance, once this stretch has set one.
  void considerRun(Candidate& best, uint64_t pos, uint64_t limit) const {
    Source s = locate(reps[0], pos, c.oldSize);
    if (!anchored || !s.valid) return;
    const uint8_t* src = s.inOld ? c.oldData + s.at : c.newData + s.at;
    Run run = approximateRun(src, c.newData + pos, s.inOld ? std::min(limit, c.oldSize - s.at) : limit);
    if (run.differing == 0 || run.length < 8) return;
    consider(best, run.length, reps[0], 8 + lengthBits(run.length) + 15 * int(run.differing) + int(run.length / 16),
             true);
  }

  Candidate find(uint64_t pos) const {
    Candidate best;
    uint64_t limit = end - pos;
    for (unsigned k = 0; k < 4; ++k) {
      uint64_t len = matchAt(reps[k], pos, limit);
      if (len == 0) continue;
      if (len == 1) {
        if (k == 0) consider(best, 1, reps[0], 5);
        continue;
      }
      consider(best, len, reps[k], (k == 0 ? 3 : 5) + lengthBits(len));
      if (len >= kNiceLength) return best;
    }
    if (matchAt(reps[0], pos, std::min<uint64_t>(limit, 32)) < 32) considerRun(best, pos, limit);
    if (limit < kMinChainMatch || pos + 4 > c.newSize) return best;
    const uint8_t* here = c.newData + pos;
    if (c.oldIndex) {
      uint64_t longest = 0;
      uint64_t rank = c.oldIndex->find(here, limit, longest);
      int64_t expected = int64_t(pos) + oldShift;
      int64_t ranks = int64_t(c.oldIndex->size());
      for (int64_t r = std::max<int64_t>(0, int64_t(rank) - kOldNeighbours);
           longest >= kMinChainMatch && r <= std::min(ranks - 1, int64_t(rank) + kOldNeighbours); ++r) {
        uint64_t at = c.oldBase + c.oldIndex->at(uint64_t(r));
        uint64_t len = commonLength(c.oldData + at, here, std::min(limit, c.oldSize - at));
        if (len < kMinChainMatch) continue;
        consider(best, len, c.oldSize + pos - at, 6 + distanceBits(zigzag(int64_t(at) - expected)) + lengthBits(len));
      }
      if (best.length >= kNiceLength) return best;
    }
    if (pos > c.newBase) {
      uint32_t cand = c.newChains->prev(pos - c.newBase);
      for (unsigned depth = 0; cand != HashChains::kNone && depth < kNewDepth;
           ++depth, cand = c.newChains->prev(cand)) {
        uint64_t at = c.newBase + cand, d = pos - at;
        if (d > format::kHistory) break;
        if (best.length >= limit || c.newData[at + best.length] != here[best.length]) continue;
        uint64_t len = commonLength(c.newData + at, here, limit);
        if (len < kMinChainMatch) continue;
        consider(best, len, d, 6 + distanceBits(d - 1) + lengthBits(len));
        if (len >= kNiceLength) return best;
      }
    }
    return best;
  }

  void take(const Candidate& m, uint64_t pos) {
    unsigned k = 0;
    while (k < 4 && reps[k] != m.dist) ++k;
    if (k == 4) k = 3;
    for (unsigned j = k; j > 0; --j) reps[j] = reps[j - 1];
    reps[0] = m.dist;
    Source s = locate(m.dist, pos, c.oldSize);
    if (s.inOld) oldShift = int64_t(s.at) - int64_t(pos);
    anchored = true;
  }
};

}  // namespace

std::vector<Command> parseStretch(const MatchContext& ctx, uint64_t begin, uint64_t end) {
  Parser p{ctx, end, {ctx.oldSize, ctx.oldSize, ctx.oldSize, ctx.oldSize}};
  std::vector<Command> out;
  uint64_t pos = begin, litStart = begin;
  while (pos < end) {
    Candidate m = p.find(pos);
    if (m.gain <= 0) {
      ++pos;
      continue;
    }
    if (m.length < kNiceLength && pos + 1 < end) {
      Candidate next = p.find(pos + 1);
      if (next.gain > m.gain + kLiteralBits / 2) {
        ++pos;
        continue;
      }
    }
    out.push_back({pos - litStart, m.length, m.dist, m.diffRun});
    p.take(m, pos);
    pos += m.length;
    litStart = pos;
  }
  if (pos > litStart || out.empty()) out.push_back({pos - litStart, 0, 0, false});
  return out;
}

}  // namespace vxcodec
