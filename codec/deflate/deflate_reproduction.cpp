#include "codec/deflate/deflate_reproduction.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/deflate/recipe_walker.h"
#include "codec/deflate/zlib_rebuild.h"
#include "codec/memory_streams.h"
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

// The coded body, read up to its stated end and never past it.
class BodyFeed : public ByteFeed {
 public:
  BodyFeed(InputStream& in, uint64_t size) : in_(in), left_(size) {}
  void drain() {
    while (left_) refill(), cur_ = end_;
  }

 protected:
  void refill() override {
    if (left_ == 0) throw DecodeError("deflate recipe is truncated");
    size_t n = in_.read(buf_, size_t(std::min<uint64_t>(sizeof buf_, left_)));
    if (n == 0) throw DecodeError("deflate recipe is truncated");
    left_ -= n;
    cur_ = buf_;
    end_ = buf_ + n;
  }

 private:
  InputStream& in_;
  uint64_t left_;
  uint8_t buf_[4096];
};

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

std::vector<uint8_t> correctedRecipe(const ParsedStream& s, const Params& p, size_t* corrections = nullptr) {
  std::vector<uint8_t> body;
  RangeEncoder coder(body);
  Discard sink;
  Walker<RangeEncoder> walker(p, &coder, sink, &s);
  walker.write(s.raw.data(), s.raw.size());
  walker.finish();
  coder.finish();
  if (corrections) *corrections = walker.corrections();
  std::vector<uint8_t> recipe{uint8_t(paramsByte(p) | kCorrected)};
  putVarint(recipe, body.size());
  recipe.insert(recipe.end(), body.begin(), body.end());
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

struct Rebuilder::State {
  State(InputStream& recipe, OutputStream& out, Engine engine) {
    uint8_t head = readByte(recipe);
    Params p = paramsOf(head & ~kCorrected);
    if (engine == Engine::kFastest && zlibRecipe(&head, 1)) {
      zlib.reset(new ZlibDeflater(p, out));
      return;
    }
    if (head & kCorrected) {
      uint64_t size = 0;
      for (unsigned shift = 0;; shift += 7) {
        uint8_t b = readByte(recipe);
        if (shift > 56) throw DecodeError("deflate recipe has a bad size");
        size |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
      }
      feed.reset(new BodyFeed(recipe, size));
      decoder.reset(new RangeDecoder(*feed));
    }
    walker.reset(new Walker<RangeDecoder>(p, decoder.get(), out));
  }
  std::unique_ptr<BodyFeed> feed;
  std::unique_ptr<RangeDecoder> decoder;
  std::unique_ptr<Walker<RangeDecoder>> walker;
  std::unique_ptr<ZlibDeflater> zlib;
};

Rebuilder::Rebuilder(InputStream& recipe, OutputStream& out, Engine engine) : state_(new State(recipe, out, engine)) {}

Rebuilder::~Rebuilder() { delete state_; }

void Rebuilder::write(const uint8_t* raw, size_t n) {
  if (state_->zlib)
    state_->zlib->write(raw, n);
  else
    state_->walker->write(raw, n);
}

void Rebuilder::finish() {
  if (state_->zlib) return state_->zlib->finish();
  state_->walker->finish();
  if (state_->feed) state_->feed->drain();
}

// The predictor's window and chains, the block's buffered tokens, the walker's own state and the
// recipe's read buffer, with room to spare; zlib's state is smaller. The probe of zlib holds one
// walk of ours and its own bytes.
const size_t kRebuilderMemoryBound =
    kPredictorMemory + kMaxBufferedTokens * sizeof(Token) + (256u << 10) + kZlibProbeMemory;

}  // namespace vxcodec::deflate
