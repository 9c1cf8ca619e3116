/*
 * Predicts the tokens zlib would emit for raw bytes held in a sliding buffer and addressed by
 * absolute position. The caller makes space with room(), adds bytes with accept(), asks predict()
 * for a token and passes the stream's real one to apply(), which moves on. The matchers share the
 * hash chains, which headBefore() fills as positions are reached, and zlib's window start, which
 * loopTop() moves. rankOf() and distanceAt() walk the same chains to turn a distance into a rank
 * and back.
 */
#include "codec/deflate/zlib_predictor.h"

#include <algorithm>
#include <cstring>

#include "codec/deflate/deflate_tables.h"

namespace vxcodec::deflate {

namespace {

// A search follows at most `chain` candidates, a quarter of them once the pending match has `good`
// bytes, and ends at a match of `nice` bytes. In lazy evaluation a pending match of `lazy` bytes
// stops any further search.
struct LevelConfig {
  uint16_t good, lazy, nice, chain;
};
// zlib's published parameters per level; for levels 1..3 `lazy` bounds the matches whose
// positions enter the hash chains.
// clang-format off
constexpr LevelConfig kLevels[10] = {
    {0, 0, 0, 0},        {4, 4, 8, 4},       {4, 5, 16, 8},      {4, 6, 32, 32},     {4, 4, 16, 16},
    {8, 16, 32, 32},     {8, 16, 128, 128},  {8, 32, 128, 256},  {32, 128, 258, 1024}, {32, 258, 258, 4096}};
// clang-format on

constexpr uint64_t kMaxDist = Predictor::kWindow - 262;  // zlib keeps a lookahead's room
constexpr uint64_t kTooFar = 4096;
constexpr size_t kBufSize = 4 * Predictor::kWindow;
// Shared by rankOf() and distanceAt(): with different bounds they could count different
// candidates, and a rank would no longer lead back to its distance.
constexpr unsigned kMaxWalk = 4096;

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

Predictor::Predictor(Params params)
    : params_(params), buf_(new uint8_t[kBufSize]), head_(new uint64_t[kHashSlots]), prev_(new uint16_t[kPrevSlots]) {
  const LevelConfig& c = kLevels[params.level];
  good_ = c.good, lazy_ = c.lazy, nice_ = c.nice, chain_ = c.chain;
  unsigned hashBits = params.memLevel + 7;
  // Rounded up, so that three shifts push a byte out of the hash: memLevel 8 gives 15 bits and a
  // shift of 5, memLevel 9 gives 16 bits and 6.
  hashShift_ = (hashBits + 2) / 3;
  hashMask_ = (uint64_t(1) << hashBits) - 1;
  // Only inserted positions' links are ever read: they need no clearing.
  std::fill(head_.get(), head_.get() + hashMask_ + 1, kNone);
}

void Predictor::resumeAt(uint64_t start, const uint8_t* history, size_t n) {
  first_ = bufBase_ = end_ = inserted_ = start - n;
  if (n) accept(history, n);
  // The last two positions of the history lack a third byte to hash; headBefore() inserts them
  // once more bytes are in.
  for (; inserted_ + kMinMatch <= end_; ++inserted_) insert(inserted_);
  pos_ = start;
  // zlib slides once its lookahead runs short this far from the window's end; a slide due at
  // `start` itself comes out the same either way.
  uint64_t margin = params_.strategy == kRle ? kMaxMatch : params_.strategy == kHuffmanOnly ? 0 : 261;
  while (start > zlibBase_ + 2 * kWindow - margin) zlibBase_ += kWindow;
}

size_t Predictor::room() {
  // Keep a full window behind the next token, and zlib's window for stored blocks.
  uint64_t keep = std::min(zlibBase_, pos_ > kWindow ? pos_ - kWindow : 0);
  // Positions are absolute, so moving the bytes leaves the chains valid. With pos_ 100000 and
  // zlibBase_ 32768, everything from 32768 on is kept.
  if (keep > bufBase_) {
    std::memmove(buf_.get(), buf_.get() + (keep - bufBase_), size_t(end_ - keep));
    bufBase_ = keep;
  }
  return kBufSize - size_t(end_ - bufBase_);
}

// Does not check for space: n must be within what room() last returned.
void Predictor::accept(const uint8_t* raw, size_t n) {
  std::memcpy(buf_.get() + (end_ - bufBase_), raw, n);
  end_ += n;
}

// Needs the bytes p to p + 2. Different triples can share a hash, so a chain's candidates must
// still be compared.
uint64_t Predictor::hash(uint64_t p) const {
  const uint8_t* b = at(p);
  return ((uint64_t(b[0]) << (2 * hashShift_)) ^ (uint64_t(b[1]) << hashShift_) ^ b[2]) & hashMask_;
}

void Predictor::insert(uint64_t p) {
  uint64_t h = hash(p);
  uint64_t head = head_[h], d = head == kNone ? 0 : p - head;
  // The links form a ring of 65536 positions: p = 70000 with head 69000 stores 1000 in slot 4464.
  // A distance too big for 16 bits ends the chain, being out of any match's reach.
  prev_[p & (kPrevSlots - 1)] = uint16_t(d < kPrevSlots ? d : 0);
  head_[h] = p;
}

// The chain head zlib sees when it inserts q: positions before q enter first, those zlib skips
// (inside long greedy matches) stay out.
uint64_t Predictor::headBefore(uint64_t q) {
  if (q + kMinMatch > end_) return kNone;
  for (; inserted_ < q; ++inserted_) insert(inserted_);
  if (inserted_ == q) {
    // The head must be read first, since insert() replaces it with q.
    uint64_t h = head_[hash(q)];
    insert(q);
    inserted_ = q + 1;
    return h;
  }
  // q is already on its chain, for instance from lazy evaluation one position ahead, so its own
  // link tells what the head was.
  return before(q);
}

void Predictor::loopTop(uint64_t q) {
  // zlib refills its window when the lookahead runs short, and slides it by half when the
  // position is far enough in; entries at or before the new start no longer count.
  uint64_t windowEnd = zlibBase_ + 2 * kWindow;
  uint64_t filled = std::min(end_, windowEnd), lookahead = q < filled ? filled - q : 0;
  bool refill = params_.strategy == kRle           ? lookahead <= kMaxMatch
                : params_.strategy == kHuffmanOnly ? lookahead == 0
                                                   : lookahead < 262;
  // From base 0 with enough input, q = 65274 still has 262 bytes ahead and nothing moves; q =
  // 65275 has 261, and the base becomes 32768.
  if (refill && q - zlibBase_ >= kWindow + kMaxDist) zlibBase_ += kWindow;
}

bool Predictor::usable(uint64_t head, uint64_t q) const {
  return head != kNone && head > zlibBase_ && q - head <= kMaxDist;
}

// Stops at the first eight bytes that differ; the byte loop then finds the exact place and also
// handles a tail shorter than eight. Both ranges may overlap.
unsigned Predictor::matchLength(uint64_t from, uint64_t to, unsigned limit) const {
  const uint8_t *a = at(from), *b = at(to);
  unsigned n = 0;
  for (; n + 8 <= limit; n += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) break;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Looks for a match longer than prevLen. `start` is written only when one is found; otherwise
// prevLen comes back, cut to the lookahead, and `start` stays as it was.
unsigned Predictor::search(uint64_t q, uint64_t cur, unsigned prevLen, uint64_t& start) const {
  unsigned chain = chain_;
  if (prevLen >= good_) chain >>= 2;
  unsigned lookahead = unsigned(std::min<uint64_t>(end_ - q, kMaxMatch + 8));
  unsigned nice = std::min(nice_, lookahead), maxLen = std::min<unsigned>(kMaxMatch, lookahead);
  unsigned best = prevLen;
  // Later candidates must lie strictly after this limit, while usable() lets the chain's head be
  // exactly kMaxDist back.
  uint64_t limit = std::max(zlibBase_, q > kMaxDist ? q - kMaxDist : 0);
  if (best >= maxLen) return std::min(best, lookahead);
  const uint8_t* here = at(q);
  // `continue` goes to the loop's condition, so a rejected candidate also uses up one step of the
  // chain.
  do {
    // A longer match agrees at `best` first.
    if (at(cur)[best] != here[best]) continue;
    unsigned len = matchLength(cur, q, maxLen);
    if (len > best) {
      start = cur;
      best = len;
      if (len >= nice || best >= maxLen) break;
    }
  } while ((cur = before(cur)) != kNone && cur > limit && --chain != 0);
  return std::min(best, lookahead);
}

Predictor::Found Predictor::evaluate(uint64_t q, unsigned prevLen, uint64_t staleStart) {
  loopTop(q);
  Found f{2, staleStart};
  // Called even when no search follows, so that q gets onto its chain; loopTop() comes before it
  // because usable() depends on the window's start.
  uint64_t h = headBefore(q);
  if (usable(h, q) && prevLen < lazy_) {
    f.len = search(q, h, prevLen, f.start);
    // Length 2 stands for no match: three bytes found 5000 back are dropped, as two literals more
    // cost less than so far a distance.
    if (f.len <= 5 && (params_.strategy == kFiltered || (f.len == kMinMatch && q - f.start > kTooFar))) f.len = 2;
  }
  return f;
}

// Takes the match at pos_ unless the next position has a longer one: 4 bytes here and 5 at the
// next give a literal now, with the 5 left pending; 4 and 4 give the match here.
Token Predictor::predictLazy() {
  if (!pending_) {
    pendingMatch_ = evaluate(pos_, 2, pendingMatch_.start);
    pending_ = true;
  }
  const Found m0 = pendingMatch_;
  if (pos_ + 1 == end_) {
    trailing_ = true;
    nextPending_ = false;
    return literal(*at(pos_));
  }
  nextMatch_ = evaluate(pos_ + 1, m0.len, m0.start);
  if (m0.len >= kMinMatch && nextMatch_.len <= m0.len) {
    nextPending_ = false;
    return Token{uint16_t(m0.len), uint16_t(pos_ - m0.start)};
  }
  nextPending_ = true;
  return literal(*at(pos_));
}

Token Predictor::predictGreedy() {
  loopTop(pos_);
  uint64_t h = headBefore(pos_);
  if (usable(h, pos_)) {
    uint64_t start = 0;
    unsigned len = search(pos_, h, 2, start);
    if (len >= kMinMatch) return Token{uint16_t(len), uint16_t(pos_ - start)};
  }
  return literal(*at(pos_));
}

Token Predictor::predictRle() {
  loopTop(pos_);
  headBefore(pos_);  // chains serve corrections only
  uint64_t lookahead = end_ - pos_;
  if (lookahead >= kMinMatch && pos_ > 0) {
    const uint8_t* p = at(pos_ - 1);
    // p[0] is the byte before pos_, so the run is compared at distance 1: after an "a", four more
    // make a match of length 4.
    unsigned run = 0, limit = unsigned(std::min<uint64_t>(kMaxMatch, lookahead));
    while (run < limit && p[run + 1] == p[0]) ++run;
    if (run >= kMinMatch) return Token{uint16_t(run), 1};
  }
  return literal(*at(pos_));
}

Token Predictor::predict() {
  trailing_ = false;
  if (params_.lazy()) return predictLazy();
  if (params_.strategy == kRle) return predictRle();
  // No matching, but the window's start and the chains are kept up for stored blocks and
  // corrections.
  if (params_.strategy == kHuffmanOnly) {
    loopTop(pos_);
    headBefore(pos_);
    return literal(*at(pos_));
  }
  return predictGreedy();
}

void Predictor::apply(const Token& t, bool predicted) {
  uint64_t next = pos_ + (t.isMatch() ? t.len : 1);
  if (params_.lazy()) {
    // The match found one position ahead is carried over only if the stream took the predicted
    // literal; after any other token, evaluation starts afresh.
    pending_ = predicted && nextPending_;
    if (pending_) pendingMatch_ = nextMatch_;
  } else if (t.isMatch() && params_.strategy <= kFiltered && (t.len > lazy_ || end_ - next < kMinMatch)) {
    // Leaves the match's inner positions off the chains: at level 1 a match of 10 at 100 makes 110
    // the next one inserted, whereas one of 4 has all its positions inserted later.
    inserted_ = std::max(inserted_, next);
  }
  pos_ = next;
}

// Starts from pos_'s own link, so headBefore(pos_) must have run. Its reach is set by kMaxDistance
// and the bytes still buffered, not by zlib's window as in search().
template <class Visit>
void Predictor::walkChain(unsigned steps, Visit visit) const {
  uint64_t lowest = std::max(bufBase_, pos_ > kMaxDistance ? pos_ - kMaxDistance : 0);
  const uint16_t* prev = prev_.get();
  for (uint64_t cur = pos_; steps--;) {
    unsigned d = prev[cur & (kPrevSlots - 1)];
    if (d == 0 || cur - lowest < d) return;
    cur -= d;
    if (visit(cur)) return;
  }
}

bool Predictor::matchesAtLeast(uint64_t from, unsigned len) const {
  const uint8_t *a = at(from), *b = at(pos_);
  // Most candidates differ near the end first.
  if (len >= 4 ? load32(a + len - 4) != load32(b + len - 4) : a[len - 1] != b[len - 1]) return false;
  return matchLength(from, pos_, len) == len;
}

// If positions 10, 40 and 90 back match, distance 90 has rank 2; a distance not among them gives
// 3, which distanceAt() turns into 0.
unsigned Predictor::rankOf(unsigned len, unsigned dist) {
  headBefore(pos_);
  unsigned rank = 0;
  walkChain(kMaxWalk, [&](uint64_t cur) {
    if (!matchesAtLeast(cur, len)) return false;
    if (pos_ - cur == dist) return true;
    ++rank;
    return false;
  });
  return rank;
}

unsigned Predictor::longestNear(unsigned enough) {
  headBefore(pos_);
  // `enough` only ends the walk early; lengths are measured up to `full`, so the result may exceed
  // it.
  unsigned best = 0, full = unsigned(std::min<uint64_t>(kMaxMatch, end_ - pos_)), limit = std::min(full, enough);
  if (best >= limit) return best;
  const uint8_t* here = at(pos_);
  walkChain(128, [&](uint64_t cur) {
    // A longer match agrees up to `best` first.
    const uint8_t* a = at(cur);
    if (best >= 3 ? load32(a + best - 3) == load32(here + best - 3) : a[best] == here[best])
      best = std::max(best, matchLength(cur, pos_, full));
    return best >= limit;
  });
  return best;
}

unsigned Predictor::distanceAt(unsigned len, unsigned rank) {
  headBefore(pos_);
  unsigned seen = 0, found = 0;
  walkChain(kMaxWalk, [&](uint64_t cur) {
    // Only matching candidates raise `seen`, as in rankOf().
    if (!matchesAtLeast(cur, len) || seen++ != rank) return false;
    found = unsigned(pos_ - cur);
    return true;
  });
  if (found) return found;
  // A rank above the number of matches seen fits no distance and gives ~0u.
  return seen == rank ? 0 : ~0u;
}

}  // namespace vxcodec::deflate
