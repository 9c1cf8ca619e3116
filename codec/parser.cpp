// Priced parse: over a window of positions, the cheapest way to the window's end through
// literals, repeats, matches of any length and difference runs, priced by a copy of the symbol
// models that learns from the commands this stretch has chosen so far.
#include "codec/parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/format.h"
#include "codec/parse_prices.h"
#include "codec/symbol_model.h"

namespace vxcodec {
namespace {

constexpr unsigned kNewDepth = 24;
constexpr int kOldNeighbours = 8;      // suffixes either side of the longest match, for closer ones
constexpr uint64_t kNiceLength = 128;  // a step this long is taken as it is, ending the window
constexpr uint64_t kAllLengths = 64;   // every length of a match up to here is tried; beyond, its whole
constexpr uint64_t kInherit = 32;      // inside a longer match, its continuations stand for a search
constexpr uint64_t kMinChainMatch = 4;
constexpr uint64_t kShortestFound = 3;    // of a match from old or new tried where it pays
constexpr unsigned kRunMaxDiffering = 7;  // of any 16 bytes in a difference run
constexpr uint64_t kRunEqualBreak = 512;  // equal bytes that end a difference run
// A run's bytes, estimated (the chunk coder's models of them are not followed here): a difference,
// one that repeats one of the four before it, and any byte.
constexpr uint32_t kRunDifferencePrice = 8 << kPriceShift, kRunRepeatPrice = 2 << kPriceShift, kRunBytePrice = 1;
// A node is passed over when one of the next kLookAhead costs at most kSlack more.
constexpr size_t kLookAhead = 16;
constexpr uint32_t kSlack = 8;
constexpr size_t kWindow = 2048;
constexpr int64_t kLiteralPrice = 6 << kPriceShift;  // a literal, roughly, to weigh long steps
constexpr uint64_t kRefreshEvery = 4096;             // bytes parsed between refreshes of the length prices
constexpr uint32_t kUnreached = 0xFFFFFFFFu;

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

// Bytes of a difference run ending on an equal byte, and how many of them differ.
struct Run {
  uint64_t length = 0, differing = 0;
  uint64_t repeated = 0;  // differences equal to one of the four before them
};

Run approximateRun(const uint8_t* src, const uint8_t* here, uint64_t limit) {
  Run run;
  uint32_t recent = 0;  // one bit per byte of the last 32, set where they differ
  uint64_t differing = 0, equalSince = 0, repeated = 0;
  uint8_t recentDiffs[4] = {0, 0, 0, 0};
  for (uint64_t k = 0; k < limit; ++k) {
    bool equal = src[k] == here[k];
    recent = (recent << 1) | !equal;
    if (bitCount(recent & 0xFFFF) > kRunMaxDiffering) break;
    if (!equal) {
      ++differing;
      equalSince = k + 1;
      uint8_t d = uint8_t(here[k] - src[k]);
      unsigned j = 0;
      while (j < 3 && recentDiffs[j] != d) ++j;
      if (recentDiffs[j] == d) ++repeated;
      for (; j > 0; --j) recentDiffs[j] = recentDiffs[j - 1];
      recentDiffs[0] = d;
    } else if (k + 1 - equalSince >= kRunEqualBreak) {
      run.length = equalSince;  // a plain match codes what follows for less
      run.differing = differing;
      run.repeated = repeated;
      break;
    } else {
      run.length = k + 1;
      run.differing = differing;
      run.repeated = repeated;
    }
  }
  return run;
}

// A step of the parse: a literal (dist 0), a match or a difference run.
struct Step {
  uint64_t length = 1;
  uint64_t dist = 0;
  bool diffRun = false;
};

// Where the parse stands on one path: what the coder would track, as far as prices depend on it.
struct PathState {
  CoderState coder;
  bool anchored = false;  // a match or run of this stretch set the last distance
};

struct Node {
  uint32_t from;
  Step step;
  PathState state;
};

// A match found from a position whatever the path to it: from old (`inOld`) or earlier new.
struct Found {
  uint64_t length;
  uint64_t dist;
  uint64_t at;
  bool inOld;
};

class Parser {
 public:
  Parser(const MatchContext& ctx, uint64_t end)
      : c_(ctx), end_(end), nodes_(kWindow + kNiceLength + 1), cost_(nodes_.size(), kUnreached) {
    for (auto& r : start_.coder.reps) r = ctx.oldSize;
    refreshPrices();
  }

  std::vector<Command> run(uint64_t begin) {
    std::vector<Command> out;
    uint64_t pos = begin, literals = 0, refreshed = begin;
    while (pos < end_) {
      window(pos);
      for (size_t k = path_.size(); k-- > 0;) {
        const Step& s = path_[k];
        ModelTrainer trainer;
        apply(trainer, start_, s, pos);
        if (s.dist == 0) {
          ++literals;
        } else {
          out.push_back({literals, s.length, s.dist, s.diffRun});
          literals = 0;
        }
        pos += s.length;
      }
      if (pos - refreshed >= kRefreshEvery) {
        refreshPrices();
        refreshed = pos;
      }
    }
    if (literals > 0 || out.empty()) out.push_back({literals, 0, 0, false});
    return out;
  }

 private:
  void refreshPrices() {
    matchPrices_.refresh(model_.matchLength);
    repPrices_.refresh(model_.repLength);
    oldPrices_.refresh(model_.oldOffset);
    newPrices_.refresh(model_.newDistance);
  }

  // The symbol kind a match or run step is coded as from `st`.
  static unsigned kindOf(const CoderState& st, const Step& s, const Source& src) {
    unsigned rep = 0;
    while (rep < 4 && st.reps[rep] != s.dist) ++rep;
    return s.diffRun                   ? kDiffRun
           : rep == 0 && s.length == 1 ? kShortRep
           : rep < 4                   ? kRep0 + rep
           : src.inOld                 ? kOldMatch
                                       : kNewMatch;
  }

  // Moves `state` past a match or run step of kind `kind`.
  static void advancePast(PathState& state, unsigned kind, const Step& s, const Source& src, uint64_t pos) {
    CoderState& st = state.coder;
    if (kind == kOldMatch || kind == kNewMatch)
      st.pushRep(s.dist);
    else if (kind >= kRep0 && kind != kDiffRun)
      st.useRep(kind - kRep0);
    if (src.inOld) st.oldShift = int64_t(src.at) - int64_t(pos);
    st.advance(kind);
    state.anchored = true;
  }

  // Codes one step with `coder` (pricing or training) from `state`, which it moves past the step.
  // Mirrors what the chunk coder does with the same command, but for a run only its header.
  template <class C>
  void apply(C& coder, PathState& state, const Step& s, uint64_t pos) {
    CoderState& st = state.coder;
    unsigned ps = unsigned(pos % kPosStates);
    if (s.dist == 0) {
      Source pred = locate(st.reps[0], pos, c_.oldSize);
      unsigned kind = kLiteral, byte = c_.newData[pos];
      model_.codeKind(coder, kind, st.state, ps);
      unsigned predicted = pred.valid ? (pred.inOld ? c_.oldData[pred.at] : c_.newData[pred.at]) : 0;
      model_.codeLiteral(coder, byte, pos ? c_.newData[pos - 1] : 0, predicted, ps, st);
      st.advance(kind);
      return;
    }
    Source src = locate(s.dist, pos, c_.oldSize);
    unsigned kind = kindOf(st, s, src);
    model_.codeKind(coder, kind, st.state, ps);
    uint64_t v = s.length - kMinMatch;
    if (kind == kDiffRun) {
      model_.diffRunLength.code(coder, v, ps);
    } else if (kind == kOldMatch || kind == kNewMatch) {
      model_.matchLength.code(coder, v, ps);
      uint64_t u = kind == kOldMatch ? zigzag(int64_t(src.at) - (int64_t(pos) + st.oldShift)) : s.dist - 1;
      (kind == kOldMatch ? model_.oldOffset : model_.newDistance).code(coder, u, SymbolModel::lengthContext(s.length));
    } else if (kind >= kRep0) {
      model_.repLength.code(coder, v, ps);
    }
    advancePast(state, kind, s, src, pos);
  }

  // Length of the match at virtual distance d from pos, within the stretch and the old content.
  uint64_t matchAt(uint64_t d, uint64_t pos, uint64_t limit) const {
    Source s = locate(d, pos, c_.oldSize);
    if (!s.valid) return 0;
    if (s.inOld) return commonLength(c_.oldData + s.at, c_.newData + pos, std::min(limit, c_.oldSize - s.at));
    return commonLength(c_.newData + s.at, c_.newData + pos, limit);
  }

  // Matches from the old index and the new chains into found_, longest first. Inside a match from
  // old longer than kInherit, the matches gathered a few bytes back, continued, stand for a search.
  void gather(uint64_t pos) {
    uint64_t k = pos - gathered_;
    bool inherit = pos > gathered_ && longestOld_ > k + kInherit;
    gathered_ = pos;
    if (inherit) {
      size_t n = 0;
      for (const Found& f : found_)
        if (f.length >= k + kMinChainMatch) found_[n++] = {f.length - k, f.dist, f.at + k, f.inOld};
      found_.resize(n);
      longestOld_ -= k;
      return;
    }
    found_.clear();
    longestOld_ = 0;
    uint64_t limit = end_ - pos;
    if (limit < kMinChainMatch || pos + 4 > c_.newSize) return;
    const uint8_t* here = c_.newData + pos;
    if (c_.oldIndex) {
      uint64_t longest = 0;
      uint64_t rank = c_.oldIndex->find(here, limit, longest);
      int64_t ranks = int64_t(c_.oldIndex->size());
      for (int64_t r = std::max<int64_t>(0, int64_t(rank) - kOldNeighbours);
           longest >= kMinChainMatch && r <= std::min(ranks - 1, int64_t(rank) + kOldNeighbours); ++r) {
        uint64_t at = c_.oldBase + c_.oldIndex->at(uint64_t(r));
        uint64_t len = commonLength(c_.oldData + at, here, std::min(limit, c_.oldSize - at));
        if (len >= kMinChainMatch) found_.push_back({len, c_.oldSize + pos - at, at, true});
      }
      if (longest >= kMinChainMatch) longestOld_ = longest;
    }
    if (pos > c_.newBase) {
      uint64_t longest = kMinChainMatch - 1;
      uint32_t cand = c_.newChains->prev(pos - c_.newBase);
      for (unsigned depth = 0; cand != HashChains::kNone && depth < kNewDepth;
           ++depth, cand = c_.newChains->prev(cand)) {
        uint64_t at = c_.newBase + cand, d = pos - at;
        if (d > format::kHistory) break;
        if (longest >= limit || c_.newData[at + longest] != here[longest]) continue;
        uint64_t len = commonLength(c_.newData + at, here, limit);
        if (len <= longest) continue;
        longest = len;
        found_.push_back({len, d, at, false});
        if (len >= kNiceLength) break;
      }
    }
    std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
      return a.length != b.length ? a.length > b.length : a.dist < b.dist;
    });
  }

  bool relax(size_t to, size_t from, uint32_t cost, const Step& s) {
    reach_ = std::max(reach_, to);
    if (cost >= cost_[to]) return false;
    cost_[to] = cost;
    nodes_[to].from = uint32_t(from);
    nodes_[to].step = s;
    return true;
  }

  uint32_t kindPrice(unsigned kind, const PathState& st, unsigned ps) {
    PriceCounter pc;
    model_.codeKind(pc, kind, st.coder.state, ps);
    return pc.price;
  }

  uint32_t distancePrice(const Found& f, const PathState& st, uint64_t pos, uint64_t len) const {
    unsigned ctx = SymbolModel::lengthContext(len);
    if (!f.inOld) return newPrices_.of(f.dist - 1, ctx);
    return oldPrices_.of(zigzag(int64_t(f.at) - (int64_t(pos) + st.coder.oldShift)), ctx);
  }

  // The bytes of a run, beyond its header.
  static uint32_t runPrice(const Run& run) {
    return uint32_t(run.differing - run.repeated) * kRunDifferencePrice + uint32_t(run.repeated) * kRunRepeatPrice +
           uint32_t(run.length) * kRunBytePrice;
  }

  // Lengths worth trying of a match up to `len`: all of the short ones, and the whole.
  template <class F>
  static void eachLength(uint64_t lo, uint64_t len, F f) {
    for (uint64_t l = lo; l <= std::min(len, kAllLengths); ++l) f(l);
    if (len > kAllLengths) f(len);
  }

  // Steps out of node i at pos, into the nodes they reach; a step of kNiceLength or more instead
  // ends the window at i (returns true) unless i is its first node, where it is the only step.
  bool expand(size_t i, uint64_t pos) {
    Node& n = nodes_[i];
    const PathState& st = n.state;
    unsigned ps = unsigned(pos % kPosStates);
    uint64_t limit = end_ - pos;
    uint32_t base = cost_[i];

    uint64_t repLen[4];
    for (unsigned k = 0; k < 4; ++k) repLen[k] = matchAt(st.coder.reps[k], pos, limit);
    gather(pos);
    Run run;
    Source runSrc = locate(st.coder.reps[0], pos, c_.oldSize);
    if (st.anchored && runSrc.valid && repLen[0] < 32) {
      const uint8_t* src = runSrc.inOld ? c_.oldData + runSrc.at : c_.newData + runSrc.at;
      run = approximateRun(src, c_.newData + pos, runSrc.inOld ? std::min(limit, c_.oldSize - runSrc.at) : limit);
      if (run.differing == 0 || run.length < 8) run = {};
    }

    // Of the long steps, the one that saves most against literals is taken as it is.
    Step longest;
    int64_t saves = INT64_MIN;
    auto consider = [&](const Step& s, uint32_t extra) {
      if (s.length < kNiceLength) return;
      PathState next = st;
      PriceCounter pc;
      apply(pc, next, s, pos);
      int64_t v = int64_t(s.length) * kLiteralPrice - int64_t(pc.price + extra);
      if (v > saves) saves = v, longest = s;
    };
    for (unsigned k = 0; k < 4; ++k) consider({repLen[k], st.coder.reps[k], false}, 0);
    for (const Found& f : found_) consider({f.length, f.dist, false}, 0);
    consider({run.length, st.coder.reps[0], true}, runPrice(run));
    if (saves != INT64_MIN) return nice(i, longest);

    {
      PathState next = st;
      PriceCounter pc;
      apply(pc, next, Step{}, pos);
      if (relax(i + 1, i, base + pc.price, Step{})) nodes_[i + 1].state = next;
    }
    // Before this stretch sets a distance, the coder may hold another one: a single byte would be a literal.
    if (st.anchored && repLen[0] >= 1)
      relaxTo(i, pos, base + kindPrice(kShortRep, st, ps), {1, st.coder.reps[0], false});
    for (unsigned k = 0; k < 4; ++k) {
      if (repLen[k] < kMinMatch) continue;
      uint32_t kp = base + kindPrice(kRep0 + k, st, ps);
      eachLength(kMinMatch, repLen[k], [&](uint64_t l) {
        relaxTo(i, pos, kp + repPrices_.of[ps][l], {l, st.coder.reps[k], false});
      });
    }
    if (run.length) {
      PriceCounter pc;
      uint64_t v = run.length - kMinMatch;
      model_.diffRunLength.code(pc, v, ps);
      relaxTo(i, pos, base + kindPrice(kDiffRun, st, ps) + pc.price + runPrice(run),
              {run.length, st.coder.reps[0], true});
    }
    // Each match serves the lengths down to the next shorter one that is cheaper to point at.
    uint32_t oldKind = base + kindPrice(kOldMatch, st, ps), newKind = base + kindPrice(kNewMatch, st, ps);
    uint32_t cheapest = kUnreached;
    front_.clear();
    for (const Found& f : found_) {
      uint32_t p = distancePrice(f, st, pos, f.length);
      if (p >= cheapest) continue;
      cheapest = p;
      front_.push_back(f);
    }
    for (size_t k = 0; k < front_.size(); ++k) {
      const Found& f = front_[k];
      uint64_t lo = k + 1 < front_.size() ? front_[k + 1].length + 1 : kShortestFound;
      uint32_t kp = f.inOld ? oldKind : newKind;
      uint32_t far = distancePrice(f, st, pos, 5);
      eachLength(lo, f.length, [&](uint64_t l) {
        uint32_t d = l < 5 ? distancePrice(f, st, pos, l) : far;
        relaxTo(i, pos, kp + d + matchPrices_.of[ps][l], {l, f.dist, false});
      });
    }
    return false;
  }

  // Relaxes node i + step's length, giving it the state after the step when it wins.
  void relaxTo(size_t i, uint64_t pos, uint32_t cost, const Step& s) {
    size_t to = i + size_t(s.length);
    if (!relax(to, i, cost, s)) return;
    PathState next = nodes_[i].state;
    Source src = locate(s.dist, pos, c_.oldSize);
    advancePast(next, kindOf(next.coder, s, src), s, src, pos);
    nodes_[to].state = next;
  }

  // Whether a node a little further is reached for less: then paths through this one rarely win.
  bool dominated(size_t i) const {
    uint32_t cost = cost_[i];
    for (size_t j = i + 1; j <= std::min(reach_, i + kLookAhead); ++j)
      if (cost_[j] <= cost + kSlack) return true;
    return false;
  }

  // Ends the window at node i; from its first node, with the long step s alone.
  bool nice(size_t i, const Step& s) {
    if (i == 0) path_.push_back(s);
    return true;
  }

  // Fills path_ (last step first) with the cheapest steps over the window from pos.
  void window(uint64_t pos) {
    path_.clear();
    size_t span = size_t(std::min<uint64_t>(end_ - pos, kWindow));
    std::fill(cost_.begin(), cost_.begin() + std::ptrdiff_t(reach_ + 1), kUnreached);  // what the last window reached
    cost_[0] = 0;
    nodes_[0].state = start_;
    reach_ = 0;
    size_t last = span;
    for (size_t i = 0; i < span; ++i) {
      if (i > 0 && reach_ <= i) {
        last = i;
        break;
      }
      if (cost_[i] == kUnreached || dominated(i)) continue;
      if (expand(i, pos + i)) {
        last = i;
        break;
      }
    }
    while (cost_[last] == kUnreached) --last;
    for (size_t i = last; i > 0; i = nodes_[i].from) path_.push_back(nodes_[i].step);
  }

  const MatchContext& c_;
  uint64_t end_;
  SymbolModel model_;
  LengthPrices matchPrices_, repPrices_;
  DistancePrices oldPrices_, newPrices_;
  PathState start_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> cost_;  // of the cheapest path to each node of the window so far
  size_t reach_ = 0;
  std::vector<Found> found_, front_;
  uint64_t gathered_ = ~uint64_t(0);  // the position found_ was gathered at
  uint64_t longestOld_ = 0;
  std::vector<Step> path_;
};

}  // namespace

std::vector<Command> parseStretch(const MatchContext& ctx, uint64_t begin, uint64_t end) {
  return Parser(ctx, end).run(begin);
}

size_t parseMemoryBound() {
  constexpr size_t nodes = kWindow + kNiceLength + 1;
  constexpr size_t found = 2 * kOldNeighbours + 1 + kNewDepth;  // gathered at one position
  return sizeof(Parser) + nodes * (sizeof(Node) + sizeof(uint32_t) + sizeof(Step)) + 2 * found * sizeof(Found);
}

}  // namespace vxcodec
