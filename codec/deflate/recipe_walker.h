// One pass over a stream's raw bytes, written once for both directions: the builder (C is
// RangeEncoder) knows the stream's blocks and tokens and codes where they differ from the
// Predictor; the Rebuilder (C is RangeDecoder) decodes the same and writes the deflate bytes.
// Both write the stream, so a builder that drifts from its rebuilder cannot go unnoticed.
//
// A pure recipe has no coder: blocks, their types and tables follow zlib's rules exactly.
#pragma once
#include <algorithm>
#include <memory>
#include <type_traits>

#include "codec/deflate/huffman.h"
#include "codec/deflate/zlib_predictor.h"
#include "codec/range_coder.h"
#include "codec/symbol_model.h"

namespace vxcodec::deflate {

// Tokens a block may hold when its header is made from its counts, which needs them all first.
constexpr size_t kMaxBufferedTokens = 32768;

struct RecipeModel {
  static constexpr unsigned kReach = 7;  // classes of the longest match nearby
  Prob final[2], fullBlock, predictedHeader, zeroPad[2], sameLength[kReach];
  Prob same[2][3][kReach][2], literalInstead[kReach], longest[2][kReach], recentHit;
  BitTree<2> type;
  BitTree<3> recentIndex;
  BitTree<8> length[2][kReach];
  DistanceModel count, headerSize, rank, distance;

  RecipeModel() {
    // Every member is an array of probabilities.
    Prob* p = reinterpret_cast<Prob*>(this);
    for (size_t i = 0; i < sizeof(*this) / sizeof(Prob); ++i) p[i] = kProbHalf;
  }
};

template <class C>
class Walker {
  static constexpr bool kBuilding = std::is_same_v<C, RangeEncoder>;

 public:
  // `coder` is null for a pure recipe; `stream` is the builder's parsed stream.
  Walker(Params params, C* coder, OutputStream& out, const ParsedStream* stream = nullptr)
      : params_(params),
        coder_(coder),
        stream_(stream),
        predictor_(params),
        bits_(out),
        buffer_(new Token[kMaxBufferedTokens]) {}

  void write(const uint8_t* raw, size_t n) {
    if (n && done_) throw DecodeError("deflate recipe ended before its raw bytes");
    while (n) {
      size_t k = std::min(n, predictor_.room());
      predictor_.accept(raw, k);
      raw += k;
      n -= k;
      run();
    }
  }

  // Makes a piece of a longer stream, cut at a block's start: the stream's byte `start` comes
  // first, after the n bytes before it, at bit `phase` of a byte (left zero for the piece before
  // to fill). A piece but the last holds no final block and ends with its raw bytes, short of a
  // whole byte as it may be. The builder's piece starts at the stream's block `block`.
  void resume(uint64_t start, const uint8_t* history, size_t n, unsigned phase, bool last, size_t block = 0) {
    predictor_.resumeAt(start, history, n);
    bits_.put(0, phase);
    last_ = last;
    blockStart_ = start;
    if constexpr (kBuilding) blockIndex_ = block, tokenIndex_ = stream_->blocks[block].firstToken;
  }

  // The probabilities learnt so far, and a start from those of another walk.
  const RecipeModel& model() const { return model_; }
  void startFrom(const RecipeModel& m) { model_ = m; }

  // Bits written so far, from the start of the first byte.
  uint64_t bits() const { return bits_.bitCount(); }

  // Tokens and block sizes the recipe had to correct so far.
  size_t corrections() const { return corrections_; }

  void finish() {
    predictor_.endInput();
    run();
    if (!done_) throw DecodeError("raw bytes ended before the deflate recipe");
    if (predictor_.position() != predictor_.received()) throw DecodeError("deflate recipe ended before its raw bytes");
    bits_.flushPartial();
  }

 private:
  void run() {
    while (!done_ && (coder_ ? stepCorrected() : stepPure())) {
    }
  }

  // ---- pure: zlib's own flushes and choices

  bool stepPure() {
    if (predictor_.ended() && predictor_.position() == predictor_.received()) {
      predictor_.finalFill();
      flushZlibBlock(true);
      bits_.put(0, bits_.padding());
      done_ = true;
      return false;
    }
    if (!predictor_.ready()) return false;
    Token t = predictor_.predict();
    bool trailing = predictor_.trailingLiteral();
    bufferToken(t);
    predictor_.apply(t, true);
    if (buffered_ == params_.blockSymbols() && !trailing) {
      flushZlibBlock(false);
    }
    return true;
  }

  void flushZlibBlock(bool final) {
    ZlibBlockPlan plan;
    counts_.lit[kEndOfBlock] = 1;
    planZlibBlock(counts_, plan);
    uint64_t storedLen = predictor_.position() - blockStart_;
    uint64_t best = std::min(plan.dynamicBytes, plan.fixedBytes);
    if (blockStart_ >= predictor_.windowBase() && storedLen + 4 <= best) {
      if (storedLen > 0xFFFF) throw DecodeError("stored block too long");
      bits_.put(final, 3);
      bits_.put(0, bits_.padding());
      bits_.put(unsigned(storedLen), 16);
      bits_.put(unsigned(~storedLen & 0xFFFF), 16);
      bits_.bytes(predictor_.at(blockStart_), size_t(storedLen));
    } else if (plan.fixedBytes <= plan.dynamicBytes) {
      bits_.put(unsigned(final) | kFixed << 1, 3);
      useLengths(fixedLengths());
      writeBuffered();
    } else {
      bits_.put(unsigned(final) | kDynamic << 1, 3);
      bits_.put(plan.header);
      useLengths(plan.lengths);
      writeBuffered();
    }
    startBlock();
  }

  // ---- corrected: the recipe says where the stream differs

  bool stepCorrected() {
    if (atBlockStart_) {
      if (!last_ && predictor_.position() == predictor_.received()) {
        done_ = predictor_.ended();
        return false;
      }
      beginBlock();
      return true;
    }
    if (type_ == kStored) return stepStored();
    bool over = final_ ? predictor_.ended() && predictor_.position() == predictor_.received() : tokensLeft_ == 0;
    if (over) {
      endBlock();
      return true;
    }
    if (!predictor_.ready()) return false;
    Token predicted = predictor_.predict();
    Token actual;
    if constexpr (kBuilding) actual = stream_->tokens[tokenIndex_++];
    codeToken(actual, predicted);
    predictor_.apply(actual, actual == predicted);
    lastMatch_ = actual.isMatch();
    if (headerFromCounts_) {
      if (buffered_ == kMaxBufferedTokens) throw DecodeError("deflate block too long for its header");
      bufferToken(actual);
    } else {
      writeToken(actual);
    }
    --tokensLeft_;
    return true;
  }

  bool stepStored() {
    if (tokensLeft_ == 0) {
      endBlock();
      return true;
    }
    if (!predictor_.ready()) {
      if (predictor_.ended()) throw DecodeError("stored block goes past the raw bytes");
      return false;
    }
    // The stored bytes do not constrain matching: follow the prediction, cut at the block's end.
    Token t = predictor_.predict();
    bool predicted = true;
    if (t.isMatch() && t.len > tokensLeft_) t = literal(*predictor_.at(predictor_.position())), predicted = false;
    unsigned n = t.isMatch() ? t.len : 1;
    bits_.bytes(predictor_.at(predictor_.position()), n);
    predictor_.apply(t, predicted);
    tokensLeft_ -= n;
    return true;
  }

  void beginBlock() {
    atBlockStart_ = false;
    const ParsedBlock* b = nullptr;
    if constexpr (kBuilding) b = &stream_->blocks[blockIndex_++];
    unsigned v = 0;
    if constexpr (kBuilding) v = b->final;
    if (last_) coder_->bit(model_.final[lastType_ == kStored], v);
    final_ = v != 0;
    if constexpr (kBuilding) v = b->type;
    model_.type.code(*coder_, v);
    if (v > kDynamic) throw DecodeError("deflate recipe has a bad block type");
    type_ = BlockType(v);
    lastType_ = type_;
    bits_.put(unsigned(final_) | type_ << 1, 3);
    if (type_ == kStored) {
      unsigned pad = 0;
      if constexpr (kBuilding) pad = b->padBits;
      codePad(bits_.padding(), pad, 0);
      uint64_t len = 0;
      if constexpr (kBuilding) len = b->rawEnd - b->rawBegin;
      coder_->direct(len, 16);
      bits_.put(unsigned(len), 16);
      bits_.put(unsigned(~len & 0xFFFF), 16);
      tokensLeft_ = len;
      return;
    }
    if (!final_) {
      uint64_t count = 0;
      if constexpr (kBuilding) count = b->endToken - b->firstToken;
      unsigned full = count == params_.blockSymbols();
      coder_->bit(model_.fullBlock, full);
      if (full) {
        count = params_.blockSymbols();
      } else {
        ++corrections_;
        model_.count.code(*coder_, count, 0);
      }
      tokensLeft_ = count;
    }
    headerFromCounts_ = false;
    if (type_ == kFixed) {
      useLengths(fixedLengths());
      return;
    }
    unsigned fromCounts = 0;
    if constexpr (kBuilding) fromCounts = zlibHeaderFits(*b);
    coder_->bit(model_.predictedHeader, fromCounts);
    if (fromCounts) {
      if (!final_ && tokensLeft_ > kMaxBufferedTokens) throw DecodeError("deflate block too long for its header");
      headerFromCounts_ = true;
      return;
    }
    HeaderBits h;
    if constexpr (kBuilding) h = b->header;
    uint64_t size = h.size;
    model_.headerSize.code(*coder_, size, 0);
    if (size > HeaderBits::kMaxBits) throw DecodeError("deflate recipe has a bad header size");
    if constexpr (!kBuilding) h.size = 0;
    for (unsigned i = 0; i < size; i += 16) {
      unsigned n = std::min(16u, unsigned(size) - i);
      uint64_t chunk = 0;
      if constexpr (kBuilding) {
        for (unsigned j = 0; j < n; ++j) chunk |= uint64_t((h.bytes[(i + j) >> 3] >> ((i + j) & 7)) & 1) << j;
      }
      coder_->direct(chunk, int(n));
      if constexpr (!kBuilding) h.put(unsigned(chunk), n);
    }
    BitReader in(h.bytes, (h.size + 7) / 8);
    CodeLengths lengths;
    if (!readDynamicHeader(in, lengths) || in.position() != h.size)
      throw DecodeError("deflate recipe has a bad header");
    bits_.put(h);
    useLengths(lengths);
  }

  bool zlibHeaderFits(const ParsedBlock& b) {
    if (b.endToken - b.firstToken > kMaxBufferedTokens) return false;
    SymbolCounts counts;
    for (size_t i = b.firstToken; i < b.endToken; ++i) count(stream_->tokens[i], counts);
    counts.lit[kEndOfBlock] = 1;
    ZlibBlockPlan plan;
    planZlibBlock(counts, plan);
    return plan.header == b.header;
  }

  void endBlock() {
    if (headerFromCounts_) {
      ZlibBlockPlan plan;
      counts_.lit[kEndOfBlock] = 1;
      planZlibBlock(counts_, plan);
      bits_.put(plan.header);
      useLengths(plan.lengths);
      writeBuffered();
    } else if (type_ != kStored) {
      putSymbol(lit_, kEndOfBlock);
    }
    startBlock();
    atBlockStart_ = true;
    if (final_) {
      unsigned pad = 0;
      if constexpr (kBuilding) pad = stream_->finalPadBits;
      codePad(bits_.padding(), pad, 1);
      done_ = true;
    }
  }

  void codePad(unsigned count, unsigned& pad, unsigned ctx) {
    unsigned zero = pad == 0;
    coder_->bit(model_.zeroPad[ctx], zero);
    uint64_t v = zero ? 0 : pad;
    if (!zero) coder_->direct(v, int(count));
    pad = unsigned(v);
    bits_.put(pad, count);
  }

  static constexpr unsigned kLongestReach = 65;
  static unsigned reachClass(unsigned len) {
    return len < 3 ? 0 : len == 3 ? 1 : len <= 5 ? 2 : len <= 8 ? 3 : len <= 16 ? 4 : len < kLongestReach ? 5 : 6;
  }

  void codeToken(Token& actual, const Token& predicted) {
    unsigned ctx = predicted.isMatch();
    // How long a match there is to take tells much about whether the stream took one. Its class
    // is all that most tokens need: the longest class is open-ended.
    unsigned longest = predictor_.longestNear(kLongestReach), reach = reachClass(longest);
    unsigned same = actual == predicted;
    coder_->bit(model_.same[ctx][lastSame_][reach][lastMatch_], same);
    lastSame_ = same ? 1 : 2;
    if (same) {
      actual = predicted;
      return;
    }
    ++corrections_;
    if (longest >= kLongestReach) longest = predictor_.longestNear();
    uint64_t pos = predictor_.position();
    unsigned isLiteral = !actual.isMatch();
    if (predicted.isMatch()) {
      coder_->bit(model_.literalInstead[reach], isLiteral);
    } else {
      isLiteral = 0;
    }
    if (isLiteral) {
      actual = literal(*predictor_.at(pos));
      return;
    }
    unsigned len = actual.len;
    unsigned sameLen = predicted.isMatch() && len == predicted.len;
    if (predicted.isMatch()) coder_->bit(model_.sameLength[reach], sameLen);
    unsigned isLongest = len == longest;
    if (!sameLen && longest >= kMinMatch) coder_->bit(model_.longest[ctx][reach], isLongest);
    if (sameLen) {
      len = predicted.len;
    } else if (isLongest && longest >= kMinMatch) {
      len = longest;
    } else {
      unsigned v = len - kMinMatch;
      model_.length[ctx][reach].code(*coder_, v);
      len = v + kMinMatch;
    }
    uint64_t available = predictor_.received() - pos;
    if (len > kMaxMatch || len > available) throw DecodeError("deflate recipe has a match past the raw bytes");
    uint64_t rank = 0;
    if constexpr (kBuilding) rank = predictor_.rankOf(len, actual.dist);
    model_.rank.code(*coder_, rank, reach < 3 ? reach : 3);
    unsigned dist = rank > 0xFFFF ? ~0u : predictor_.distanceAt(len, unsigned(rank));
    if (dist == ~0u) throw DecodeError("deflate recipe has a bad match rank");
    if (dist == 0) dist = codeFarDistance(actual.dist);
    if (dist == 0 || dist > pos - predictor_.earliest() || predictor_.matchLength(pos - dist, pos, len) != len) {
      throw DecodeError("deflate recipe does not fit its raw bytes");
    }
    actual = Token{uint16_t(len), uint16_t(dist)};
  }

  // A distance the hash chain did not reach: often one of a few that recur (an image's rows).
  unsigned codeFarDistance(unsigned actual) {
    unsigned index = 0;
    while (index < kRecent && recent_[index] != actual) ++index;
    unsigned hit = index < kRecent;
    coder_->bit(model_.recentHit, hit);
    unsigned dist;
    if (hit) {
      model_.recentIndex.code(*coder_, index);
      dist = recent_[index];
    } else {
      uint64_t d = actual - 1u;
      model_.distance.code(*coder_, d, 0);
      if (d >= kMaxDistance) throw DecodeError("deflate recipe has a bad distance");
      dist = unsigned(d) + 1;
      index = kRecent - 1;
    }
    for (; index > 0; --index) recent_[index] = recent_[index - 1];
    recent_[0] = dist;
    return dist;
  }

  // ---- shared

  static void count(const Token& t, SymbolCounts& c) {
    if (!t.isMatch()) {
      ++c.lit[t.dist];
    } else {
      ++c.lit[257 + lengthIndex(t.len)];
      ++c.dist[distIndex(t.dist)];
    }
  }

  void bufferToken(const Token& t) {
    buffer_[buffered_++] = t;
    count(t, counts_);
  }

  void startBlock() {
    buffered_ = 0;
    counts_ = SymbolCounts();
    blockStart_ = predictor_.position();
  }

  void useLengths(const CodeLengths& l) {
    makeEncoding(l.lit, l.nlit, lit_);
    makeEncoding(l.dist, l.ndist, dist_);
  }

  void putSymbol(const Encoding& e, unsigned sym) {
    if (e.len[sym] == 0) throw DecodeError("deflate recipe uses a symbol its block has no code for");
    bits_.put(e.code[sym], e.len[sym]);
  }

  void writeToken(const Token& t) {
    if (!t.isMatch()) {
      putSymbol(lit_, t.dist);
      return;
    }
    unsigned li = lengthIndex(t.len), di = distIndex(t.dist);
    putSymbol(lit_, 257 + li);
    bits_.put(t.len - kLengthBase[li], kLengthExtra[li]);
    putSymbol(dist_, di);
    bits_.put(t.dist - kDistBase[di], kDistExtra[di]);
  }

  void writeBuffered() {
    for (size_t i = 0; i < buffered_; ++i) writeToken(buffer_[i]);
    putSymbol(lit_, kEndOfBlock);
  }

  Params params_;
  C* coder_;
  const ParsedStream* stream_;
  Predictor predictor_;
  BitWriter bits_;
  RecipeModel model_;
  std::unique_ptr<Token[]> buffer_;
  size_t buffered_ = 0;
  SymbolCounts counts_;
  uint64_t blockStart_ = 0;
  Encoding lit_, dist_;
  bool done_ = false;
  size_t corrections_ = 0;
  // Corrected recipes: the block being made.
  bool atBlockStart_ = true, final_ = false, headerFromCounts_ = false, last_ = true;
  BlockType type_ = kStored, lastType_ = kFixed;
  uint64_t tokensLeft_ = 0;
  unsigned lastSame_ = 0, lastMatch_ = 0;
  static constexpr unsigned kRecent = 8;
  unsigned recent_[kRecent] = {};
  size_t blockIndex_ = 0, tokenIndex_ = 0;
};

}  // namespace vxcodec::deflate
