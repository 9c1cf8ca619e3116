// Streaming decoder: old content through a small cache of filtered blocks, new content through a
// ring that holds the reach of matches plus what is not yet written out.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/delta.h"
#include "codec/format.h"
#include "codec/little_endian.h"
#include "codec/range_coder.h"
#include "codec/reference_table.h"
#include "codec/symbol_model.h"
#include "codec/varint.h"
#include "codec/x86_filter.h"

namespace vxcodec {

namespace {

constexpr size_t kIoPiece = 1 << 16;
constexpr size_t kCacheSlots = 512, kWays = 4;
constexpr uint64_t kReadBlock = kFilterBlock * 8;  // at most 64: one bit per filter block
constexpr uint64_t kFlushUnit = uint64_t(1) << 16;
constexpr uint64_t kRingSlack = 2 * kFlushUnit;

class DeltaReader {
 public:
  explicit DeltaReader(InputStream& in) : in_(in) {}
  void readExact(uint8_t* out, size_t n) {
    while (n) {
      size_t got = in_.read(out, n);
      if (got == 0 || got > n) throw DecodeError("delta is truncated");
      out += got;
      n -= got;
    }
  }
  uint8_t byte() {
    uint8_t b;
    readExact(&b, 1);
    return b;
  }
  uint64_t varint() {
    if (std::optional<uint64_t> v = getVarint([this] { return byte(); })) return *v;
    throw DecodeError("delta has a malformed number");
  }

 private:
  InputStream& in_;
};

format::CodeMap readCodeMap(DeltaReader& r, uint64_t fileSize) {
  format::CodeMap map;
  uint64_t count = r.varint();
  if (count > format::kMaxRanges) throw DecodeError("delta lists too many code ranges");
  format::Ranges& ranges = map.ranges;
  uint64_t floor = 0;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t start = r.varint(), size = r.varint();
    if (start < floor || start > fileSize || size == 0 || size > fileSize - start)
      throw DecodeError("delta has a bad code range");
    ranges.push_back({start, size});
    floor = start + size;
  }
  return map;
}

// Old content, read in big blocks kept in a set-associative cache (copies hop around the old
// content), and filtered like the encoder filtered it one small filter block at a time, on first use.
class OldCache {
 public:
  OldCache(ByteSource& src, const format::CodeMap& code)
      : src_(src),
        code_(code),
        size_(src.size()),
        tags_(kCacheSlots, ~uint64_t(0)),
        ages_(kCacheSlots, 0),
        filtered_(kCacheSlots, 0) {}

  uint8_t at(uint64_t pos) { return *span(pos, 1); }

  void read(uint64_t pos, uint8_t* out, size_t n) {
    while (n) {
      size_t part = std::min<size_t>(n, size_t(kReadBlock - pos % kReadBlock));
      std::memcpy(out, span(pos, part), part);
      out += part;
      pos += part;
      n -= part;
    }
  }

 private:
  // n bytes from pos, within one read block.
  const uint8_t* span(uint64_t pos, size_t n) {
    uint64_t index = pos / kReadBlock;
    size_t way = index == recentTag_ ? recentWay_ : lookup(index);
    uint8_t* base = &data_[way * size_t(kReadBlock)];
    size_t off = size_t(pos % kReadBlock);
    if (!code_.ranges.empty()) {
      for (size_t f = off / kFilterBlock; f <= (off + n - 1) / kFilterBlock; ++f) {
        if (filtered_[way] >> f & 1) continue;
        uint64_t start = index * kReadBlock + f * kFilterBlock;
        filterSpan(base + f * kFilterBlock, start, size_t(std::min(kFilterBlock, size_ - start)), code_, true);
        filtered_[way] |= uint64_t(1) << f;
      }
    }
    return base + off;
  }

  size_t lookup(uint64_t index) {
    size_t set = size_t(index % (kCacheSlots / kWays)) * kWays, way = set;
    while (way < set + kWays && tags_[way] != index) ++way;
    if (way == set + kWays) {
      way = set;
      for (size_t w = set + 1; w < set + kWays; ++w)
        if (ages_[w] < ages_[way]) way = w;
      load(index, way);
    }
    ages_[way] = ++clock_;
    recentTag_ = index;
    recentWay_ = way;
    return way;
  }

  void load(uint64_t index, size_t way) {
    if (!data_) data_.reset(new uint8_t[kCacheSlots * size_t(kReadBlock)]);
    uint64_t start = index * kReadBlock;
    src_.readAt(start, &data_[way * size_t(kReadBlock)], size_t(std::min(kReadBlock, size_ - start)));
    tags_[way] = index;
    filtered_[way] = 0;
  }

  ByteSource& src_;
  const format::CodeMap& code_;
  uint64_t size_;
  std::vector<uint64_t> tags_, ages_, filtered_;
  std::unique_ptr<uint8_t[]> data_;  // not cleared: a slot is read only after it is loaded
  uint64_t clock_ = 0;
  uint64_t recentTag_ = ~uint64_t(0);
  size_t recentWay_ = 0;
};

// The new content as it is produced: kept for matches, written out in aligned, unfiltered pieces.
class NewRing {
 public:
  NewRing(uint64_t newSize, const format::CodeMap& code, OutputStream& out)
      : code_(code),
        out_(out),
        capacity_(size_t(std::min(newSize, format::kHistory + kRingSlack))),
        ring_(new uint8_t[capacity_]) {
    if (!code_.ranges.empty()) staging_.resize(size_t(kFlushUnit));
  }

  uint64_t produced() const { return produced_; }
  // A byte at most `capacity` back; no division, as the hot loops ask for many.
  uint8_t at(uint64_t pos) const {
    size_t back = size_t(produced_ - pos);
    return ring_[head_ >= back ? head_ - back : head_ + capacity_ - back];
  }

  void read(uint64_t pos, uint8_t* out, size_t n) const {
    size_t back = size_t(produced_ - pos);
    size_t at = head_ >= back ? head_ - back : head_ + capacity_ - back;
    size_t first = std::min(n, capacity_ - at);
    std::memcpy(out, &ring_[at], first);
    std::memcpy(out + first, &ring_[0], n - first);
  }
  uint8_t last() const { return produced_ ? ring_[head_ ? head_ - 1 : capacity_ - 1] : 0; }

  void put(uint8_t b) {
    ring_[head_] = b;
    if (++head_ == capacity_) head_ = 0;
    if (++produced_ - flushed_ >= kFlushUnit) flush(false);
  }

  // A few bytes from a buffer with kSpill bytes readable behind them: one fixed-size copy, as the
  // ring's bytes ahead of its head are free (not yet produced, or older than any reach).
  static constexpr size_t kSpill = 16;
  void putFew(const uint8_t* data, size_t n) {
    if (n <= kSpill && capacity_ - head_ >= kSpill) {
      std::memcpy(&ring_[head_], data, kSpill);
      advance(n);
    } else {
      putSpan(data, n);
    }
  }

  void putSpan(const uint8_t* data, size_t n) {
    while (n) {
      size_t k = std::min(n, capacity_ - head_);
      std::memcpy(&ring_[head_], data, k);
      advance(k);
      data += k;
      n -= k;
    }
  }

  void copyFromNew(uint64_t dist, uint64_t len) {
    while (len) {
      size_t src = head_ >= dist ? head_ - size_t(dist) : head_ + capacity_ - size_t(dist);
      size_t n = size_t(std::min<uint64_t>({len, kIoPiece, capacity_ - src, capacity_ - head_}));
      if (dist >= n) {
        std::memcpy(&ring_[head_], &ring_[src], n);
      } else {
        for (size_t i = 0; i < n; ++i) ring_[head_ + i] = ring_[src + i];
      }
      advance(n);
      len -= n;
    }
  }

  void copyFromOld(OldCache& old, uint64_t pos, uint64_t len) {
    while (len) {
      size_t n = size_t(std::min<uint64_t>({len, kIoPiece, capacity_ - head_}));
      old.read(pos, &ring_[head_], n);
      advance(n);
      pos += n;
      len -= n;
    }
  }

  // Stored bytes go straight from the delta into the ring.
  void copyFromDelta(DeltaReader& in, uint64_t len) {
    while (len) {
      size_t n = size_t(std::min<uint64_t>({len, kIoPiece, capacity_ - head_}));
      in.readExact(&ring_[head_], n);
      advance(n);
      len -= n;
    }
  }

  void finish() { flush(true); }

 private:
  void advance(size_t n) {
    head_ += n;
    if (head_ == capacity_) head_ = 0;
    produced_ += n;
    if (produced_ - flushed_ >= kFlushUnit) flush(false);
  }

  void flush(bool all) {
    while (produced_ - flushed_ >= kFlushUnit || (all && produced_ > flushed_)) {
      size_t n = size_t(std::min(kFlushUnit, produced_ - flushed_));
      size_t at = size_t(flushed_ % capacity_);
      if (code_.ranges.empty()) {
        size_t first = std::min(n, capacity_ - at);
        out_.write(&ring_[at], first);
        if (first < n) out_.write(&ring_[0], n - first);
      } else {
        size_t first = std::min(n, capacity_ - at);
        std::memcpy(staging_.data(), &ring_[at], first);
        if (first < n) std::memcpy(staging_.data() + first, &ring_[0], n - first);
        filterSpan(staging_.data(), flushed_, n, code_, false);
        out_.write(staging_.data(), n);
      }
      flushed_ += n;
    }
  }

  const format::CodeMap& code_;
  OutputStream& out_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> ring_;  // not cleared: only bytes already produced are read
  std::vector<uint8_t> staging_;
  size_t head_ = 0;
  uint64_t produced_ = 0, flushed_ = 0;
};

// A coded chunk's bytes, read from the delta in pieces and never past the chunk's end; zeros
// behind it.
class PayloadFeed : public ByteFeed {
 public:
  PayloadFeed(DeltaReader& in, uint64_t length) : in_(in), remaining_(length), buf_(kIoPiece) {}
  bool exhausted() const { return remaining_ == 0 && (padding_ || cur_ == end_); }

 protected:
  void refill() override {
    if (remaining_ == 0) {
      std::fill(buf_.begin(), buf_.end(), uint8_t(0));
      padding_ = true;
      cur_ = buf_.data();
      end_ = cur_ + buf_.size();
      return;
    }
    size_t n = size_t(std::min<uint64_t>(remaining_, buf_.size()));
    in_.readExact(buf_.data(), n);
    remaining_ -= n;
    cur_ = buf_.data();
    end_ = cur_ + n;
  }

 private:
  DeltaReader& in_;
  uint64_t remaining_;
  std::vector<uint8_t> buf_;
  bool padding_ = false;
};

class ChunkDecoder {
 public:
  ChunkDecoder(uint64_t oldSize, OldCache& old, NewRing& ring) : oldSize_(oldSize), old_(old), ring_(ring) {
    for (auto& r : state_.reps) r = oldSize;
  }

  void decode(PayloadFeed& feed, uint64_t end) {
    RangeDecoder rc(feed, true);
    while (ring_.produced() < end) step(rc, end);
  }

 private:
  uint8_t byteAt(const Source& s) { return s.inOld ? old_.at(s.at) : ring_.at(s.at); }

  void step(RangeDecoder& rc, uint64_t end) {
    uint64_t pos = ring_.produced();
    unsigned ps = unsigned(pos % kPosStates);
    unsigned kind = kLiteral;
    model_.codeKind(rc, kind, state_.state, ps);
    if (kind == kLiteral) {
      // Only a literal right after a match is coded against the byte its distance predicts.
      unsigned predicted = 0;
      if (state_.afterMatch()) {
        Source pred = locate(state_.reps[0], pos, oldSize_);
        if (pred.valid) predicted = byteAt(pred);
      }
      unsigned byte = 0;
      model_.codeLiteral(rc, byte, ring_.last(), predicted, ps, state_);
      ring_.put(uint8_t(byte));
      state_.advance(kind);
      return;
    }
    uint64_t len = 1;
    if (kind == kOldMatch || kind == kNewMatch) {
      uint64_t v = 0;
      model_.matchLength.code(rc, v, ps);
      len = v + kMinMatch;
      uint64_t u = 0;
      if (kind == kOldMatch) {
        model_.oldOffset.code(rc, u, SymbolModel::lengthContext(len));
        if (u >= uint64_t(1) << 62) throw DecodeError("old offset out of range");
        int64_t p = int64_t(pos) + state_.oldShift + unzigzag(u);
        if (p < 0 || uint64_t(p) >= oldSize_) throw DecodeError("old offset out of range");
        state_.pushRep(oldSize_ + pos - uint64_t(p));
      } else {
        model_.newDistance.code(rc, u, SymbolModel::lengthContext(len));
        if (u >= pos || u >= format::kHistory) throw DecodeError("match distance out of range");
        state_.pushRep(u + 1);
      }
    } else if (kind == kDiffRun) {
      uint64_t v = 0;
      model_.diffRunLength.code(rc, v, ps);
      return diffRun(rc, pos, v + kMinMatch, end);
    } else if (kind >= kRep0) {
      state_.useRep(kind - kRep0);
      uint64_t v = 0;
      model_.repLength.code(rc, v, ps);
      len = v + kMinMatch;
    }
    if (len > end - pos) throw DecodeError("match runs past its chunk");
    Source src = locate(state_.reps[0], pos, oldSize_);
    if (!src.valid) throw DecodeError("match points outside the content");
    if (src.inOld) {
      if (len > oldSize_ - src.at) throw DecodeError("match runs past the old content");
      state_.oldShift = int64_t(src.at) - int64_t(pos);
      ring_.copyFromOld(old_, src.at, len);
    } else {
      ring_.copyFromNew(state_.reps[0], len);
    }
    state_.advance(kind);
  }

  void diffRun(RangeDecoder& rc, uint64_t pos, uint64_t len, uint64_t end) {
    if (len > end - pos) throw DecodeError("difference run past its chunk");
    Source src = locate(state_.reps[0], pos, oldSize_);
    if (!src.valid) throw DecodeError("difference run points outside the content");
    if (src.inOld && len > oldSize_ - src.at) throw DecodeError("difference run past the old content");
    uint64_t refFrom = src.inOld ? 0 : len, learnAt = len;
    bool noisy = false;  // a quiet flag said no, and no difference came since
    pieceAt_ = pieceLen_ = 0;
    for (uint64_t i = 0; i < len;) {
      bool quietDue = !noisy && len - i >= kQuietBlock;
      if (quietDue && state_.runSince >= kQuietAfter) {
        unsigned all = 0;
        model_.codeQuiet(rc, all, state_.runSince);
        if (all) {
          copyPredicted(src, pos, i, len);
          i += kQuietBlock;
          state_.runSince += kQuietBlock;
          continue;
        }
        noisy = true;
        quietDue = false;
      }
      if (i - pieceAt_ >= pieceLen_) loadPiece(src, pos, i, len);
      // Unchanged bytes are the prediction itself: decode their flags, then copy them at once.
      uint64_t limit = pieceAt_ + pieceLen_;
      if (learnAt + 3 >= i) limit = std::min(limit, learnAt + 4);
      if (quietDue) limit = std::min<uint64_t>(limit, i + kQuietAfter - state_.runSince);
      size_t from = size_t(i - pieceAt_);
      unsigned differs = 0;
      size_t same = unchangedBytes(rc, from, size_t(limit - pieceAt_), differs);
      if (same) {
        ring_.putFew(predicted_ + from, same);
        state_.runSince += unsigned(same);
        i += same;
        if (i - 1 == learnAt + 3) learn(pos, src.at, learnAt);
        if (!differs) continue;
      }
      noisy = false;
      unsigned predicted = predicted_[i - pieceAt_];
      if (i >= refFrom) {
        // Nearly every hit has its field start at this byte.
        uint64_t at = i - pieceAt_;
        if (at + 4 <= pieceLen_) refs_.prefetch(loadField(predicted_ + at), src.at + i + 4);
        unsigned hit = 0, back = 0, mode = 0;
        model_.codeReference(rc, hit, back, mode, state_.runSince);
        if (hit) {
          reference(pos, src.at, i, len, back, mode);
          i = i - back + 4;
          state_.runSince = 3;
          continue;
        }
        refFrom = i + 4;
        learnAt = i;
      }
      unsigned byte = 0;
      model_.codeRunDifference(rc, byte, predicted, state_.runSince, state_.runDiffs);
      ring_.put(uint8_t(byte));
      if (i == learnAt + 3) learn(pos, src.at, learnAt);
      ++i;
    }
    if (src.inOld) state_.oldShift = int64_t(src.at) - int64_t(pos);
    state_.advance(kDiffRun);
  }

  // Predictions come in pieces; from new no longer than the distance, as they may be this run's own
  // bytes.
  void loadPiece(const Source& src, uint64_t pos, uint64_t i, uint64_t len) {
    pieceAt_ = i;
    pieceLen_ = std::min<uint64_t>(len - i, sizeof pieceBytes_ - 1 - NewRing::kSpill);
    if (src.inOld) {
      old_.read(src.at + i, predicted_, size_t(pieceLen_));
    } else {
      pieceLen_ = std::min(pieceLen_, pos - src.at);
      ring_.read(src.at + i, predicted_, size_t(pieceLen_));
    }
  }

  // A quiet block: the predictions of run bytes i .. i + kQuietBlock - 1 as they are.
  void copyPredicted(const Source& src, uint64_t pos, uint64_t i, uint64_t len) {
    if (i < pieceAt_ || i + kQuietBlock > pieceAt_ + pieceLen_) loadPiece(src, pos, i, len);
    if (i + kQuietBlock <= pieceAt_ + pieceLen_)
      ring_.putSpan(predicted_ + (i - pieceAt_), kQuietBlock);
    else
      ring_.copyFromNew(pos - src.at, kQuietBlock);
  }

  // Decodes the flags of predicted bytes from..to-1 until one differs; returns how many do not.
  // Meanwhile the last byte produced stands in front of the predictions, so every byte finds the
  // byte before it in one buffer; the steady loop runs once `since` is at its cap.
  size_t unchangedBytes(RangeDecoder& rc, size_t from, size_t to, unsigned& differs) {
    uint8_t* before = &predicted_[from - 1];
    uint8_t kept = *before;
    *before = ring_.last();
    unsigned since = state_.runSince;
    size_t settled = std::min(to, from + (since < 3 ? 3 - since : 0));
    const uint8_t* predicted = predicted_;  // a local: not read again after every model store
    size_t same = rc.zeros(
        from, settled,
        [&](size_t k) -> Prob& {
          return model_.changedProb(predicted[k], predicted[k - 1], since + unsigned(k - from));
        },
        differs);
    if (!differs && settled < to) {
      Prob* steady = model_.changed[3];
      same += rc.zeros(
          settled, to, [&](size_t k) -> Prob& { return steady[SymbolModel::changedSlot(loadLe16(predicted + k - 1))]; },
          differs);
    }
    *before = kept;
    return same;
  }

  // The 4-byte field at run byte f is complete in the new content: both sides learn its shift.
  void learn(uint64_t pos, uint64_t oldAt, uint64_t f) {
    uint8_t was[4], now[4];
    oldField(oldAt, f, was);
    ring_.read(pos + f, now, 4);
    refs_.learn(loadField(was), loadField(now), oldAt + f + 4, pos + f + 4);
  }

  // A predicted field of a run from old at pos, starting `back` bytes before run byte i.
  void reference(uint64_t pos, uint64_t oldAt, uint64_t i, uint64_t len, unsigned back, unsigned mode) {
    if (back > i || i - back + 4 > len) throw DecodeError("reference outside its difference run");
    uint64_t f = i - back;
    uint8_t was[4];
    oldField(oldAt, f, was);
    uint32_t value = 0;
    if (!refs_.predict(mode, loadField(was), oldAt + f + 4, pos + f + 4, value))
      throw DecodeError("reference to an unknown target");
    uint8_t field[4];
    storeLe32(field, value);
    for (unsigned k = 0; k < back; ++k)
      if (ring_.at(pos + f + k) != field[k]) throw DecodeError("reference contradicts its difference run");
    ring_.putSpan(field + back, 4 - back);
  }

  // The old bytes of the field at run byte f, from the piece of predictions when it holds them.
  void oldField(uint64_t oldAt, uint64_t f, uint8_t* out) {
    if (f >= pieceAt_ && f + 4 <= pieceAt_ + pieceLen_)
      std::memcpy(out, predicted_ + (f - pieceAt_), 4);
    else
      old_.read(oldAt + f, out, 4);
  }

  uint64_t oldSize_;
  OldCache& old_;
  NewRing& ring_;
  // The predictions of a piece of the run, behind one byte of room for the byte before them.
  uint8_t pieceBytes_[1 + 4096 + NewRing::kSpill];
  uint8_t* const predicted_ = pieceBytes_ + 1;
  uint64_t pieceAt_ = 0, pieceLen_ = 0;  // the run bytes predicted_ holds
  SymbolModel model_;
  CoderState state_;
  ReferenceTable refs_;
};

}  // namespace

const size_t kDecodeMemoryBound = size_t(format::kHistory + kRingSlack) + kCacheSlots * (size_t(kReadBlock) + 24) +
                                  size_t(kFlushUnit) + kIoPiece + sizeof(SymbolModel) + ReferenceTable::kBytes +
                                  (1u << 16);

void decodeDelta(ByteSource& old, InputStream& delta, OutputStream& out) {
  DeltaReader in(delta);
  uint8_t magic[4];
  in.readExact(magic, 4);
  if (std::memcmp(magic, format::kMagic, 3) == 0 && magic[3] != format::kMagic[3])
    throw DecodeError(std::string("delta of format version ") + char(magic[3]) + ", this decoder reads version " +
                      char(format::kMagic[3]) + " only: build the patch again");
  if (std::memcmp(magic, format::kMagic, 4) != 0) throw DecodeError("not a delta of this format");
  uint64_t oldSize = in.varint(), newSize = in.varint();
  if (oldSize != old.size()) throw DecodeError("delta was made for old content of another size");
  if (oldSize > format::kMaxSize || newSize > format::kMaxSize) throw DecodeError("delta sizes out of range");
  format::CodeMap oldCode = readCodeMap(in, oldSize);
  format::CodeMap newCode = readCodeMap(in, newSize);

  OldCache cache(old, oldCode);
  NewRing ring(newSize, newCode, out);
  ChunkDecoder decoder(oldSize, cache, ring);
  while (ring.produced() < newSize) {
    uint64_t raw = std::min(format::kChunkSize, newSize - ring.produced());
    uint64_t tag = in.varint();
    if (tag == format::kStoredTag) {
      ring.copyFromDelta(in, raw);
      continue;
    }
    if (tag - 1 >= raw) throw DecodeError("coded chunk has a bad length");
    PayloadFeed feed(in, tag - 1);
    decoder.decode(feed, ring.produced() + raw);
    if (!feed.exhausted()) throw DecodeError("coded chunk has trailing bytes");
  }
  ring.finish();
}

}  // namespace vxcodec
