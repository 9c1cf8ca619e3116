#include "codec/deflate/deflate_reproduction.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/deflate/recipe_walker.h"
#include "codec/deflate/segments.h"
#include "codec/deflate/zlib_rebuild.h"
#include "codec/memory_streams.h"
#include "codec/parallel_for.h"
#include "codec/varint.h"

namespace vxcodec::deflate {

namespace {

// The recipe's first byte: the matching parameters, and whether a coded body follows.
constexpr uint8_t kCorrected = 0x80;

uint8_t paramsByte(const Params& p) { return uint8_t(p.level | (p.memLevel == 9 ? 0x10 : 0) | p.strategy << 5); }

Params paramsOf(uint8_t b) {
  Params p;
  p.level = b & 15;
  p.memLevel = b & 0x10 ? 9 : 8;
  p.strategy = Strategy((b >> 5) & 3);
  if (p.level < 1 || p.level > 9) throw DecodeError("deflate recipe has bad parameters");
  return p;
}

uint8_t readByte(InputStream& in) {
  uint8_t b;
  if (in.read(&b, 1) != 1) throw DecodeError("deflate recipe is truncated");
  return b;
}

struct Discard : OutputStream {
  void write(const uint8_t*, size_t) override {}
};

// Compares what is written with the original stream, and stops at the first difference.
class Compare : public OutputStream {
 public:
  struct Differs {};
  Compare(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  void write(const uint8_t* p, size_t n) override {
    if (n > size_ - pos_ || std::memcmp(p, data_ + pos_, n) != 0) throw Differs{};
    pos_ += n;
  }
  bool complete() const { return pos_ == size_; }

 private:
  const uint8_t* data_;
  uint64_t size_, pos_ = 0;
};

bool rebuildsWith(Rebuilder::Engine engine, const std::vector<uint8_t>& raw, const std::vector<uint8_t>& recipe,
                  const uint8_t* data, uint64_t size) {
  MemoryInput in(recipe);
  Compare out(data, size);
  try {
    Rebuilder r(in, out, engine);
    r.write(raw.data(), raw.size());
    r.finish();
  } catch (const Compare::Differs&) {
    return false;
  } catch (const DecodeError&) {
    return false;
  }
  uint8_t extra;
  return out.complete() && in.read(&extra, 1) == 0;
}

// Both ways an applier may take: a pure recipe goes to zlib where it agrees with us, and to our
// own encoder where it does not.
bool rebuildsTo(const std::vector<uint8_t>& raw, const std::vector<uint8_t>& recipe, const uint8_t* data,
                uint64_t size) {
  if (!rebuildsWith(Rebuilder::Engine::kOwn, raw, recipe, data, size)) return false;
  return !zlibRecipe(recipe.data(), recipe.size()) ||
         rebuildsWith(Rebuilder::Engine::kFastest, raw, recipe, data, size);
}

// Where segments start: at the first block boundary past kSegmentRaw raw bytes from the last.
std::vector<size_t> segmentStarts(const ParsedStream& s) {
  std::vector<size_t> starts{0};
  for (size_t b = 1; b < s.blocks.size(); ++b) {
    if (s.blocks[b].rawBegin - s.blocks[starts.back()].rawBegin >= kSegmentRaw) starts.push_back(b);
  }
  return starts;
}

struct CodedSegment {
  std::vector<uint8_t> body;
  uint64_t rawSize = 0, bits = 0;
  size_t corrections = 0;
};

// The first segment learns the probabilities that the others start from.
CodedSegment codeSegment(const ParsedStream& s, const Params& p, const std::vector<size_t>& starts, size_t i,
                         RecipeModel& prior) {
  bool last = i + 1 == starts.size();
  const ParsedBlock& first = s.blocks[starts[i]];
  uint64_t start = first.rawBegin, end = last ? s.raw.size() : s.blocks[starts[i + 1]].rawBegin;
  CodedSegment c;
  RangeEncoder coder(c.body);
  Discard sink;
  Walker<RangeEncoder> walker(p, &coder, sink, &s);
  unsigned phase = unsigned(first.bitBegin % 8);
  if (starts.size() > 1) {
    size_t history = size_t(std::min<uint64_t>(Predictor::kWindow, start));
    walker.resume(start, s.raw.data() + (start - history), history, phase, last, starts[i]);
  }
  if (i) walker.startFrom(prior);
  walker.write(s.raw.data() + start, size_t(end - start));
  walker.finish();
  if (!i) prior = walker.model();
  coder.finish();
  c.rawSize = end - start;
  c.bits = walker.bits() - phase;
  c.corrections = walker.corrections();
  return c;
}

// Segments made each on its own, several at once. A stream whose segments would not fit the
// applier's memory in flight is one segment.
std::vector<uint8_t> correctedRecipe(const ParsedStream& s, const Params& p, size_t* corrections = nullptr) {
  std::vector<size_t> starts = segmentStarts(s);
  std::vector<CodedSegment> coded(starts.size());
  auto prior = std::make_unique<RecipeModel>();
  coded[0] = codeSegment(s, p, starts, 0, *prior);
  // A thread (its walk of about 1 MiB) per 4 MiB of raw bytes at most: beside the builder's other
  // threads, walks hold at most a quarter of the streams' raw bytes.
  unsigned threads = unsigned(std::clamp<uint64_t>(s.raw.size() >> 22, 1, resolveThreads(0)));
  parallelFor(starts.size() - 1, threads, [&](size_t i) { coded[i + 1] = codeSegment(s, p, starts, i + 1, *prior); });
  for (size_t i = 0; i + 1 < coded.size(); ++i) {
    const CodedSegment& c = coded[i];
    const ParsedBlock& first = s.blocks[starts[i]];
    uint64_t history = std::min<uint64_t>(Predictor::kWindow, first.rawBegin);
    if (segmentCost(history, c.rawSize, c.body.size(), unsigned(first.bitBegin % 8), c.bits) > kSegmentsInFlight) {
      starts = {0};
      coded = {codeSegment(s, p, starts, 0, *prior)};
      break;
    }
  }
  std::vector<uint8_t> recipe{uint8_t(paramsByte(p) | kCorrected)};
  putVarint(recipe, coded.size());
  if (corrections) *corrections = 0;
  for (size_t i = 0; i < coded.size(); ++i) {
    const CodedSegment& c = coded[i];
    if (i + 1 < coded.size()) putVarint(recipe, c.rawSize), putVarint(recipe, c.bits);
    putVarint(recipe, c.body.size());
    recipe.insert(recipe.end(), c.body.begin(), c.body.end());
    if (corrections) *corrections += c.corrections;
  }
  return recipe;
}

// The stream's start, cut at a token near `rawBytes` and made final: enough to rank parameters.
ParsedStream prefix(const ParsedStream& s, uint64_t rawBytes) {
  ParsedStream p;
  for (const ParsedBlock& b : s.blocks) {
    ParsedBlock c = b;
    if (b.rawEnd > rawBytes) {
      c.final = true;
      if (b.type == kStored) {
        c.rawEnd = std::max(b.rawBegin, rawBytes);
      } else {
        uint64_t at = b.rawBegin;
        size_t t = b.firstToken;
        while (t < b.endToken && at < rawBytes) at += std::max<unsigned>(1, s.tokens[t++].len);
        c.endToken = t;
        c.rawEnd = at;
      }
    }
    p.blocks.push_back(c);
    if (c.final) break;
  }
  const ParsedBlock& last = p.blocks.back();
  p.raw.assign(s.raw.begin(), s.raw.begin() + ptrdiff_t(last.rawEnd));
  p.tokens.assign(s.tokens.begin(), s.tokens.begin() + ptrdiff_t(last.endToken));
  return p;
}

std::vector<Params> candidates() {
  std::vector<Params> all;
  for (unsigned memLevel : {8u, 9u}) {
    for (unsigned level = 1; level <= 9; ++level) all.push_back({level, memLevel, kDefaultStrategy});
    for (unsigned level = 4; level <= 9; ++level) all.push_back({level, memLevel, kFiltered});
    all.push_back({6, memLevel, kHuffmanOnly});
    all.push_back({6, memLevel, kRle});
  }
  return all;
}

}  // namespace

std::optional<Reproduction> reproduce(const uint8_t* data, size_t size, size_t maxRaw) {
  std::optional<ParsedStream> parsed = parseStream(data, size, maxRaw);
  if (!parsed) return std::nullopt;
  const ParsedStream& s = *parsed;

  std::optional<Reproduction> best;
  auto consider = [&](std::vector<uint8_t> recipe) {
    if (best && best->recipe.size() <= recipe.size()) return;
    if (!rebuildsTo(s.raw, recipe, data, s.size)) return;
    if (!best) best = Reproduction{{}, {}, s.size};
    best->recipe = std::move(recipe);
  };
  // zlib's default first: most streams come from it.
  consider({paramsByte(Params())});
  if (best) {
    best->raw = std::move(parsed->raw);
    return best;
  }

  constexpr uint64_t kProbe = 1 << 15;
  ParsedStream probe = prefix(s, kProbe);
  struct Ranked {
    size_t size, corrections;
    Params params;
  };
  std::vector<Ranked> ranked;
  for (const Params& p : candidates()) {
    Ranked r{0, 0, p};
    r.size = correctedRecipe(probe, p, &r.corrections).size();
    ranked.push_back(r);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.size < b.size; });
  // Parameters that needed no correction on the probe may need none at all.
  for (size_t i = 0; i < ranked.size() && !best; ++i) {
    if (ranked[i].corrections == 0) consider({paramsByte(ranked[i].params)});
  }
  if (!best) {
    // Small streams can afford a second full try.
    size_t tries = s.raw.size() < (4u << 20) ? 2 : 1;
    for (size_t i = 0; i < tries && i < ranked.size(); ++i) consider(correctedRecipe(s, ranked[i].params));
  }
  if (!best) return std::nullopt;
  best->raw = std::move(parsed->raw);
  return best;
}

std::optional<Params> zlibRecipe(const uint8_t* recipe, size_t size) {
  if (size != 1 || recipe[0] & kCorrected) return std::nullopt;
  Params p = paramsOf(recipe[0]);
  if (!linkedZlibAgrees(p)) return std::nullopt;
  return p;
}

bool oneSegment(const uint8_t* recipe, size_t size) {
  if (size == 0) return false;
  if (!(recipe[0] & kCorrected)) return size == 1;
  size_t at = 1;
  std::optional<uint64_t> count = getVarint([&]() -> uint8_t { return at < size ? recipe[at++] : 0x80; });
  return count == 1u;
}

struct Rebuilder::State {
  State(InputStream& recipe, OutputStream& out, Engine engine) {
    uint8_t head = readByte(recipe);
    Params p = paramsOf(head & ~kCorrected);
    if (engine == Engine::kFastest && zlibRecipe(&head, 1)) {
      zlib.reset(new ZlibDeflater(p, out));
      return;
    }
    if (head & kCorrected)
      segmented.reset(new SegmentedRebuild(p, recipe, out));
    else
      walker.reset(new Walker<RangeDecoder>(p, nullptr, out));
  }
  std::unique_ptr<SegmentedRebuild> segmented;
  std::unique_ptr<Walker<RangeDecoder>> walker;
  std::unique_ptr<ZlibDeflater> zlib;
};

Rebuilder::Rebuilder(InputStream& recipe, OutputStream& out, Engine engine) : state_(new State(recipe, out, engine)) {}

Rebuilder::~Rebuilder() { delete state_; }

void Rebuilder::write(const uint8_t* raw, size_t n) {
  if (state_->zlib)
    state_->zlib->write(raw, n);
  else if (state_->segmented)
    state_->segmented->write(raw, n);
  else
    state_->walker->write(raw, n);
}

void Rebuilder::finish() {
  if (state_->zlib) return state_->zlib->finish();
  if (state_->segmented) return state_->segmented->finish();
  state_->walker->finish();
}

// A pure walk of ours: the predictor's window and chains, the block's buffered tokens, the walker's
// own state, with room to spare; zlib's state is smaller. The probe of zlib holds one walk of ours
// and its own bytes.
const size_t kPureRebuilderMemoryBound =
    kPredictorMemory + kMaxBufferedTokens * sizeof(Token) + (256u << 10) + kZlibProbeMemory;
// A corrected recipe never probes zlib.
const size_t kRebuilderMemoryBound = std::max(kPureRebuilderMemoryBound, kSegmentedRebuildMemory + (4u << 10));
const size_t kOneSegmentRebuilderMemoryBound =
    std::max(kPureRebuilderMemoryBound, kOneSegmentRebuildMemory + (4u << 10));

}  // namespace vxcodec::deflate
