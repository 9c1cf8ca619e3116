// Encoder pipeline: filter code sections, find matches window by window on all cores, then code
// the commands chunk by chunk, storing any chunk that coding would not shrink.
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "codec/code_ranges.h"
#include "codec/delta.h"
#include "codec/format.h"
#include "codec/hash_chains.h"
#include "codec/parallel_for.h"
#include "codec/parser.h"
#include "codec/range_coder.h"
#include "codec/reference_table.h"
#include "codec/suffix_array.h"
#include "codec/symbol_model.h"
#include "codec/varint.h"
#include "codec/x86_filter.h"

namespace vxcodec {
namespace {

constexpr uint64_t kStretch = uint64_t(1) << 20;
constexpr uint64_t kDefaultMatchWindow = uint64_t(1) << 29;

struct Window {
  uint64_t newBegin, newEnd, oldBegin, oldEnd;
};

// Where whole-file indexes would not fit, new content is matched in slices against the part of
// the old content at the same relative place.
std::vector<Window> planWindows(uint64_t oldSize, uint64_t newSize, uint64_t span) {
  if (oldSize <= span && newSize <= span) return {{0, newSize, 0, oldSize}};
  std::vector<Window> out;
  uint64_t step = std::max<uint64_t>(span / 2, 1);
  for (uint64_t nb = 0; nb < newSize; nb += step) {
    uint64_t ne = std::min(newSize, nb + step);
    double middle = (double(nb) + double(ne)) / 2 / double(newSize) * double(oldSize);
    uint64_t oldSpan = std::min(span, oldSize);
    uint64_t center = uint64_t(middle);
    uint64_t ob = center > oldSpan / 2 ? center - oldSpan / 2 : 0;
    ob = std::min(ob, oldSize - oldSpan);
    out.push_back({nb, ne, ob, ob + oldSpan});
  }
  return out;
}

// Turns commands into symbols; mirrors ChunkDecoder in decoder.cpp step for step.
class ChunkCoder {
 public:
  ChunkCoder(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData)
      : old_(oldData), oldSize_(oldSize), new_(newData) {
    for (auto& r : state_.reps) r = oldSize;
  }

  // Codes new [pos, end) taking commands from *cmd on; returns the coded bytes.
  std::vector<uint8_t> code(const std::vector<Command>& cmds, size_t& cmd, uint64_t& done, uint64_t pos, uint64_t end) {
    std::vector<uint8_t> bytes;
    RangeEncoder rc(bytes, true);
    while (pos < end) {
      const Command& c = cmds[cmd];
      if (done < c.literals) {
        uint64_t n = std::min(c.literals - done, end - pos);
        for (uint64_t i = 0; i < n; ++i) literal(rc, pos++);
        done += n;
      } else if (done < c.literals + c.length) {
        uint64_t n = std::min(c.literals + c.length - done, end - pos);
        if (c.diffRun)
          diffRun(rc, pos, n, c.dist);
        else
          match(rc, pos, n, c.dist);
        pos += n;
        done += n;
      }
      if (done == c.literals + c.length) {
        ++cmd;
        done = 0;
      }
    }
    rc.finish();
    return bytes;
  }

  struct Snapshot {
    SymbolModel model;
    CoderState state;
    ReferenceTable refs;
  };
  Snapshot save() const { return {model_, state_, refs_}; }
  void restore(const Snapshot& s) {
    model_ = s.model;
    state_ = s.state;
    refs_ = s.refs;
  }

 private:
  uint8_t byteAt(const Source& s) const { return s.inOld ? old_[s.at] : new_[s.at]; }

  void literal(RangeEncoder& rc, uint64_t pos) {
    Source pred = locate(state_.reps[0], pos, oldSize_);
    unsigned kind = kLiteral, byte = new_[pos];
    unsigned ps = unsigned(pos % kPosStates);
    model_.codeKind(rc, kind, state_.state, ps);
    model_.codeLiteral(rc, byte, pos ? new_[pos - 1] : 0, pred.valid ? byteAt(pred) : 0, ps, state_);
    state_.advance(kind);
  }

  void diffRun(RangeEncoder& rc, uint64_t pos, uint64_t len, uint64_t dist) {
    // A run needs its distance in front; where a stored chunk took it away, literals stand in.
    if (dist != state_.reps[0] || len < kMinMatch) {
      for (uint64_t i = 0; i < len; ++i) literal(rc, pos + i);
      return;
    }
    unsigned ps = unsigned(pos % kPosStates), kind = kDiffRun;
    model_.codeKind(rc, kind, state_.state, ps);
    uint64_t v = len - kMinMatch;
    model_.diffRunLength.code(rc, v, ps);
    Source src = locate(dist, pos, oldSize_);
    const uint8_t* from = src.inOld ? old_ + src.at : new_ + src.at;
    const uint8_t* here = new_ + pos;
    uint64_t refFrom = src.inOld ? 0 : len, learnAt = len;
    bool noisy = false;  // a quiet flag said no, and no difference came since
    for (uint64_t i = 0; i < len;) {
      if (!noisy && state_.runSince >= kQuietAfter && len - i >= kQuietBlock) {
        unsigned all = std::memcmp(here + i, from + i, kQuietBlock) == 0;
        model_.codeQuiet(rc, all, state_.runSince);
        if (all) {
          i += kQuietBlock;
          state_.runSince += kQuietBlock;
          continue;
        }
        noisy = true;
      }
      unsigned byte = here[i], predicted = from[i];
      unsigned differs = byte != predicted;
      model_.codeRunChanged(rc, differs, predicted, here[i - 1], state_.runSince);
      if (!differs) {
        ++state_.runSince;
      } else {
        noisy = false;
        if (i >= refFrom) {
          unsigned hit = 0, back = 0, mode = 0;
          findReference(from, here, i, len, src.at, pos, hit, back, mode);
          model_.codeReference(rc, hit, back, mode, state_.runSince);
          if (hit) {
            i = i - back + 4;
            state_.runSince = 3;
            continue;
          }
          refFrom = i + 4;
          learnAt = i;
        }
        model_.codeRunDifference(rc, byte, predicted, state_.runSince, state_.runDiffs);
      }
      if (i == learnAt + 3)
        refs_.learn(loadField(from + learnAt), loadField(here + learnAt), src.at + learnAt + 4, pos + learnAt + 4);
      ++i;
    }
    if (src.inOld) state_.oldShift = int64_t(src.at) - int64_t(pos);
    state_.advance(kind);
  }

  // The first field start (nearest first) and mode whose prediction gives the new bytes.
  void findReference(const uint8_t* from, const uint8_t* here, uint64_t i, uint64_t len, uint64_t oldAt, uint64_t pos,
                     unsigned& hit, unsigned& back, unsigned& mode) const {
    for (back = 0; back < 4 && back <= i && i - back + 4 <= len; ++back) {
      uint64_t f = i - back;
      for (mode = 0; mode < ReferenceTable::kModes; ++mode) {
        uint32_t value = 0;
        if (refs_.predict(mode, loadField(from + f), oldAt + f + 4, pos + f + 4, value) &&
            int64_t(int32_t(value)) == loadField(here + f)) {
          hit = 1;
          return;
        }
      }
    }
    hit = back = mode = 0;
  }

  void match(RangeEncoder& rc, uint64_t pos, uint64_t len, uint64_t dist) {
    unsigned rep = 0;
    while (rep < 4 && state_.reps[rep] != dist) ++rep;
    if (len == 1 && rep != 0) return literal(rc, pos);
    unsigned ps = unsigned(pos % kPosStates);
    Source src = locate(dist, pos, oldSize_);
    unsigned kind = rep == 0 && len == 1 ? kShortRep : rep < 4 ? kRep0 + rep : src.inOld ? kOldMatch : kNewMatch;
    model_.codeKind(rc, kind, state_.state, ps);
    if (kind == kOldMatch || kind == kNewMatch) {
      uint64_t v = len - kMinMatch;
      model_.matchLength.code(rc, v, ps);
      if (kind == kOldMatch) {
        uint64_t u = zigzag(int64_t(src.at) - (int64_t(pos) + state_.oldShift));
        model_.oldOffset.code(rc, u, SymbolModel::lengthContext(len));
      } else {
        uint64_t u = dist - 1;
        model_.newDistance.code(rc, u, SymbolModel::lengthContext(len));
      }
      state_.pushRep(dist);
    } else if (kind >= kRep0) {
      state_.useRep(kind - kRep0);
      uint64_t v = len - kMinMatch;
      model_.repLength.code(rc, v, ps);
    }
    if (src.inOld) state_.oldShift = int64_t(src.at) - int64_t(pos);
    state_.advance(kind);
  }

  const uint8_t* old_;
  uint64_t oldSize_;
  const uint8_t* new_;
  SymbolModel model_;
  CoderState state_;
  ReferenceTable refs_;
};

void putCodeMap(std::vector<uint8_t>& buf, const format::CodeMap& code) {
  putVarint(buf, code.ranges.size());
  for (const auto& r : code.ranges) {
    putVarint(buf, r.start);
    putVarint(buf, r.size);
  }
}

// The filtered copy of a file, or the file itself when it has no code to filter.
const uint8_t* filtered(const uint8_t* data, uint64_t size, const format::CodeMap& code, std::vector<uint8_t>& copy) {
  if (code.ranges.empty()) return data;
  copy.assign(data, data + size);
  filterSpan(copy.data(), 0, size_t(size), code, true);
  return copy.data();
}

// Codes each chunk as soon as the commands covering it are parsed, so commands are held for about
// a segment of new content, not for all of it.
class ChunkWriter {
 public:
  ChunkWriter(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize, OutputStream& out)
      : coder_(oldData, oldSize, newData), new_(newData), newSize_(newSize), out_(out) {}

  void add(const std::vector<Command>& commands) {
    commands_.insert(commands_.end(), commands.begin(), commands.end());
  }

  // Codes the chunks that end at or before `parsed` (the new content's end codes the last one).
  void codeUpTo(uint64_t parsed) {
    for (; pos_ < newSize_; pos_ += format::kChunkSize) {
      uint64_t raw = std::min(format::kChunkSize, newSize_ - pos_);
      if (pos_ + raw > parsed) break;
      codeChunk(raw);
    }
    commands_.erase(commands_.begin(), commands_.begin() + std::ptrdiff_t(cmd_));
    cmd_ = 0;
  }

 private:
  void codeChunk(uint64_t raw) {
    auto before = coder_.save();
    std::vector<uint8_t> payload = coder_.code(commands_, cmd_, done_, pos_, pos_ + raw);
    bool store = payload.size() >= raw;
    if (store) coder_.restore(before);
    std::vector<uint8_t> buf;
    putVarint(buf, store ? format::kStoredTag : payload.size() + 1);
    out_.write(buf.data(), buf.size());
    if (store)
      out_.write(new_ + pos_, size_t(raw));
    else
      out_.write(payload.data(), payload.size());
  }

  ChunkCoder coder_;
  const uint8_t* new_;
  uint64_t newSize_;
  OutputStream& out_;
  std::vector<Command> commands_;
  size_t cmd_ = 0;
  uint64_t done_ = 0;
  uint64_t pos_ = 0;
};

// New content is parsed in segments: the hash chains keep links only for a segment and the reach
// of a new match before it (over all of a large file they would hold 4 bytes for every byte). The
// chains are added to in order and see the whole window, so the commands do not depend on it.
constexpr uint64_t kChainSegment = HashChains::kKept - format::kHistory - kStretch;
static_assert(kChainSegment % kStretch == 0, "segments start on stretch boundaries");

void parseWindow(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize, const Window& w,
                 unsigned threads, ChunkWriter& writer) {
  uint64_t newBase = w.newBegin > format::kHistory ? w.newBegin - format::kHistory : 0;
  std::unique_ptr<SuffixArray> oldIndex;
  HashChains newChains(newData + newBase, w.newEnd - newBase, 4);
  for (uint64_t begin = w.newBegin; begin < w.newEnd; begin += kChainSegment) {
    uint64_t end = std::min(w.newEnd, begin + kChainSegment);
    // Positions up to end need the bytes behind them hashed; the old index is built beside the
    // first chains, whatever the thread count.
    uint64_t chainsTo = std::min(w.newEnd, end + kStretch) - newBase;
    parallelFor(2, 2, [&](size_t i) {
      if (i == 0 && !oldIndex && w.oldEnd > w.oldBegin)
        oldIndex.reset(new SuffixArray(oldData + w.oldBegin, w.oldEnd - w.oldBegin));
      if (i == 1) newChains.extend(chainsTo);
    });

    MatchContext ctx{oldData, oldSize, newData, newSize, oldIndex.get(), w.oldBegin, &newChains, newBase};
    uint64_t count = (end - begin + kStretch - 1) / kStretch;
    std::vector<std::vector<Command>> parts(static_cast<size_t>(count));
    parallelFor(static_cast<size_t>(count), threads, [&](size_t i) {
      uint64_t b = begin + i * kStretch;
      parts[i] = parseStretch(ctx, b, std::min(end, b + kStretch));
    });
    for (auto& p : parts) writer.add(p);
    writer.codeUpTo(end);
  }
}

// What a window's match finding holds: the old part's index, the new part's chains and commands.
uint64_t windowMemory(const Window& w) {
  uint64_t newBase = w.newBegin > format::kHistory ? w.newBegin - format::kHistory : 0;
  uint64_t chained = w.newEnd - newBase;
  unsigned bits = 16;
  while (bits < 24 && (uint64_t(1) << bits) < chained) ++bits;
  uint64_t chains = 4 * ((uint64_t(1) << bits) + std::min(chained, HashChains::kKept));
  // Commands of one segment, held twice while they are gathered: about one per 16 bytes.
  uint64_t commands = 2 * std::min(w.newEnd - w.newBegin, kChainSegment) / 16 * sizeof(Command);
  return SuffixArray::memoryFor(w.oldEnd - w.oldBegin) + chains + commands;
}

uint64_t matchSpan(uint64_t matchWindow) {
  return std::min<uint64_t>(matchWindow ? matchWindow : kDefaultMatchWindow, SuffixArray::kMaxSpan);
}

}  // namespace

uint64_t encodeMemoryBound(uint64_t oldSize, bool oldCode, uint64_t newSize, bool newCode, uint64_t matchWindow,
                           unsigned threads) {
  uint64_t most = 0;
  for (const Window& w : planWindows(oldSize, newSize, matchSpan(matchWindow))) most = std::max(most, windowMemory(w));
  uint64_t copies = (oldCode ? oldSize : 0) + (newCode ? newSize : 0);
  uint64_t parsing = uint64_t(resolveThreads(threads)) * parseMemoryBound();
  return copies + most + parsing + 2 * format::kChunkSize;  // and a chunk's coded bytes and framing
}

void encodeDelta(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize, OutputStream& out,
                 const EncodeOptions& options) {
  if (oldSize > format::kMaxSize || newSize > format::kMaxSize) throw std::length_error("input too large");
  unsigned threads = resolveThreads(options.threads);
  uint64_t span = matchSpan(options.matchWindow);

  format::CodeMap oldCode = findCodeRanges(oldData, oldSize), newCode = findCodeRanges(newData, newSize);
  std::vector<uint8_t> oldCopy, newCopy;
  const uint8_t* oldT = filtered(oldData, oldSize, oldCode, oldCopy);
  const uint8_t* newT = filtered(newData, newSize, newCode, newCopy);

  std::vector<uint8_t> buf(format::kMagic, format::kMagic + 4);
  putVarint(buf, oldSize);
  putVarint(buf, newSize);
  putCodeMap(buf, oldCode);
  putCodeMap(buf, newCode);
  out.write(buf.data(), buf.size());

  ChunkWriter writer(oldT, oldSize, newT, newSize, out);
  for (const Window& w : planWindows(oldSize, newSize, span))
    parseWindow(oldT, oldSize, newT, newSize, w, threads, writer);
  writer.codeUpTo(newSize);
}

}  // namespace vxcodec
