// Our deterministic deflate encoder, one token at a time: zlib's published matching (3-byte hash
// chains, greedy or lazy evaluation with its good/lazy/nice/chain parameters per level, window
// sliding) over raw bytes that arrive in order. When a stream's token differs from the prediction,
// matching starts afresh after that token, the same way on both sides. Memory is fixed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/deflate/stream_parser.h"

namespace vxcodec::deflate {

enum Strategy : unsigned { kDefaultStrategy = 0, kFiltered = 1, kHuffmanOnly = 2, kRle = 3 };

struct Params {
  unsigned level = 6;     // 1..9
  unsigned memLevel = 8;  // 8 or 9: hash size and block size
  Strategy strategy = kDefaultStrategy;
  // Symbols per block where zlib flushes a full one.
  unsigned blockSymbols() const { return (1u << (memLevel + 6)) - 1; }
  // zlib's lazy evaluation (levels 4..9 unless a strategy replaces matching).
  bool lazy() const { return strategy <= kFiltered && level >= 4; }
};

class Predictor {
 public:
  static constexpr size_t kWindow = 32768;
  // Bytes ahead of the next token that a prediction may look at.
  static constexpr size_t kLookahead = 264;

  explicit Predictor(Params params);

  // Starts a fresh predictor at the stream's byte `start`, after the n bytes before it (at most a
  // window): their positions on the hash chains and the window where zlib would have slid it, no
  // other state of zlib's. Both sides make the same state from the raw bytes alone.
  void resumeAt(uint64_t start, const uint8_t* history, size_t n);
  // The first position whose byte it has been given.
  uint64_t earliest() const { return first_; }

  // Raw bytes in: at most room() at a time.
  size_t room();
  void accept(const uint8_t* raw, size_t n);
  void endInput() { ended_ = true; }
  bool ended() const { return ended_; }
  uint64_t received() const { return end_; }
  uint64_t position() const { return pos_; }
  bool ready() const { return ended_ ? pos_ < end_ : end_ - pos_ >= kLookahead; }
  const uint8_t* at(uint64_t abs) const { return buf_.get() + (abs - bufBase_); }

  // The token zlib would emit at position(); needs ready().
  Token predict();
  // Moves past the stream's token; `predicted` says it is the one predict() returned.
  void apply(const Token& t, bool predicted);
  // Whether the last prediction was a literal zlib emits after its loop, with no flush check.
  bool trailingLiteral() const { return trailing_; }

  // Corrections: the rank of distance `dist` among earlier positions on this position's hash
  // chain that match at least `len` bytes, nearest first; or the number of such positions seen
  // when it is not among them. distanceAt() inverts it: 0 when `rank` is that number.
  unsigned rankOf(unsigned len, unsigned dist);
  unsigned distanceAt(unsigned len, unsigned rank);
  unsigned matchLength(uint64_t from, uint64_t to, unsigned limit) const;
  // The longest match among the nearest 128 positions on this position's hash chain, or any
  // length of at least `enough` when there is one that long.
  unsigned longestNear(unsigned enough = ~0u);

  // Where zlib's window starts: a block before it cannot be stored. Call at the end of input
  // before the final flush, where zlib fills its window once more.
  uint64_t windowBase() const { return zlibBase_; }
  void finalFill() { loopTop(end_); }

 private:
  static constexpr uint64_t kNone = ~uint64_t(0);
  static constexpr size_t kHashSlots = 65536, kPrevSlots = 2 * kWindow;
  uint64_t before(uint64_t p) const {
    unsigned d = prev_[p & (kPrevSlots - 1)];
    return d ? p - d : kNone;
  }
  struct Found {
    unsigned len;
    uint64_t start;
  };
  void loopTop(uint64_t q);
  uint64_t hash(uint64_t p) const;
  void insert(uint64_t p);
  uint64_t headBefore(uint64_t q);
  bool usable(uint64_t head, uint64_t q) const;
  unsigned search(uint64_t q, uint64_t head, unsigned prevLen, uint64_t& start) const;
  // Calls visit(position) for the earlier positions on pos_'s chain within reach, nearest first,
  // at most `steps` of them, until it returns true.
  template <class Visit>
  void walkChain(unsigned steps, Visit visit) const;
  bool matchesAtLeast(uint64_t from, unsigned len) const;
  Found evaluate(uint64_t q, unsigned prevLen, uint64_t staleStart);
  Token predictLazy();
  Token predictGreedy();
  Token predictRle();

  Params params_;
  unsigned good_, lazy_, nice_, chain_;
  unsigned hashShift_;
  uint64_t hashMask_;
  std::unique_ptr<uint8_t[]> buf_;
  std::unique_ptr<uint64_t[]> head_;
  // Per position, how far back the previous one on its chain is; 0 for none or beyond any reach.
  std::unique_ptr<uint16_t[]> prev_;
  uint64_t bufBase_ = 0, end_ = 0, pos_ = 0, inserted_ = 0, zlibBase_ = 0, first_ = 0;
  bool ended_ = false;
  // Lazy evaluation's pending match at pos_, and what follows the predicted token.
  bool pending_ = false;
  Found pendingMatch_{2, 0}, nextMatch_{2, 0};
  bool nextPending_ = false, trailing_ = false;
};

// Bytes of one Predictor's fixed allocations.
constexpr size_t kPredictorMemory = 4 * Predictor::kWindow + 65536 * sizeof(uint64_t) + 65536 * sizeof(uint16_t);

}  // namespace vxcodec::deflate
