/*
 * Rebuilds one deflate stream from a recipe cut into segments, making them on several threads
 * while raw bytes still arrive. write() fills a segment's raw bytes and queues it, workers run a
 * Walker over it into memory, and writeFront() sends the results out in stream order, joining
 * pieces that meet inside a byte. The last segment runs on the caller's thread and goes straight
 * to the output after the others. The queue, the done flags, closing_ and firstMade_ are shared
 * under lock_.
 */
#include "codec/deflate/segments.h"

#include <algorithm>

#include "codec/parallel_for.h"
#include "codec/varint.h"

namespace vxcodec::deflate {

namespace {

// A segment's bits in memory, never more than it states.
class SegmentOutput : public OutputStream {
 public:
  SegmentOutput(std::vector<uint8_t>& bytes, size_t size) : bytes_(bytes), size_(size) { bytes_.reserve(size); }
  void write(const uint8_t* data, size_t n) override {
    if (n > size_ - bytes_.size()) throw DecodeError("deflate recipe segment makes more bits than it states");
    bytes_.insert(bytes_.end(), data, data + n);
  }

 private:
  std::vector<uint8_t>& bytes_;
  size_t size_;
};

}  // namespace

void BodyFeed::refill() {
  if (left_ == 0) throw DecodeError("deflate recipe is truncated");
  size_t n = in_->read(buf_, size_t(std::min<uint64_t>(sizeof buf_, left_)));
  if (n == 0) throw DecodeError("deflate recipe is truncated");
  left_ -= n;
  cur_ = buf_;
  end_ = buf_ + n;
}

uint64_t readRecipeVarint(InputStream& in) {
  // Reads single bytes, so nothing past the number is taken from the recipe; a body may follow at
  // once.
  std::optional<uint64_t> v = getVarint([&] {
    uint8_t b;
    if (in.read(&b, 1) != 1) throw DecodeError("deflate recipe is truncated");
    return b;
  });
  if (!v) throw DecodeError("deflate recipe has a bad size");
  return *v;
}

struct SegmentedRebuild::Segment {
  uint64_t start;
  unsigned phase;
  uint64_t bits;   // made after the phase's bits
  size_t history;  // bytes of `raw` before the segment's own
  size_t rawSize, cost;
  std::vector<uint8_t> raw, body, out;
  bool first, done = false;
  std::exception_ptr error;
};

SegmentedRebuild::SegmentedRebuild(const Params& params, InputStream& recipe, OutputStream& out)
    : params_(params), recipe_(recipe), out_(out) {
  segmentsLeft_ = readRecipeVarint(recipe);
  if (segmentsLeft_ == 0) throw DecodeError("deflate recipe has no segments");
  nextSegment();
}

// Queued segments are dropped, but one being made is finished first: join() has to come before the
// members that workers use are destroyed.
SegmentedRebuild::~SegmentedRebuild() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  if (pool_.joinable()) pool_.join();
}

void SegmentedRebuild::nextSegment() {
  if (--segmentsLeft_ == 0) return startLast();
  uint64_t rawSize = readRecipeVarint(recipe_), bits = readRecipeVarint(recipe_), bodySize = readRecipeVarint(recipe_);
  // The history first: making room may free the segment it comes from.
  if (!segments_.empty()) {
    const std::vector<uint8_t>& before = segments_.back()->raw;
    // raw includes that segment's own history, so even after a run of tiny segments as much of the
    // window as exists is passed on.
    history_.assign(before.end() - ptrdiff_t(std::min(Predictor::kWindow, before.size())), before.end());
  }
  size_t history = history_.size();
  uint64_t limit = kSegmentsInFlight;
  // Sizes are bounded one by one before segmentCost() sees them. A cost within the limit also
  // means that the loop below can make room by writing out the earlier segments.
  if (rawSize == 0 || rawSize > limit || bits == 0 || bits > 8 * limit || bodySize > limit ||
      segmentCost(history, rawSize, bodySize, phase_, bits) > limit)
    throw DecodeError("deflate recipe has a bad segment size");
  size_t cost = size_t(segmentCost(history, rawSize, bodySize, phase_, bits));
  // Room first: the oldest segments written out, waiting for them as need be.
  while (!segments_.empty() && inFlight_ + cost > kSegmentsInFlight) writeFront();
  auto s = std::make_unique<Segment>();
  s->first = segments_.empty() && !prior_;
  if (s->first) prior_ = std::make_unique<RecipeModel>();
  s->start = start_;
  s->phase = phase_;
  s->bits = bits;
  s->history = history;
  s->rawSize = size_t(rawSize);
  s->cost = cost;
  s->raw.reserve(history + s->rawSize);
  s->raw.assign(history_.begin(), history_.end());
  s->body.resize(size_t(bodySize));
  for (size_t got = 0; got < s->body.size();) {
    size_t n = recipe_.read(s->body.data() + got, s->body.size() - got);
    if (n == 0) throw DecodeError("deflate recipe is truncated");
    got += n;
  }
  inFlight_ += cost;
  start_ += rawSize;
  // Phase 3 and 18 bits end at bit 21, so the next segment starts at bit 5 of a byte.
  phase_ = unsigned((phase_ + bits) % 8);
  filling_ = s.get();
  segments_.push_back(std::move(s));
}

void SegmentedRebuild::startLast() {
  filling_ = nullptr;
  lastFeed_ = std::make_unique<BodyFeed>(recipe_, readRecipeVarint(recipe_));
  lastDecoder_ = std::make_unique<RangeDecoder>(*lastFeed_);
  last_ = std::make_unique<Walker<RangeDecoder>>(params_, lastDecoder_.get(), joined_);
  if (segments_.empty()) return;
  const std::vector<uint8_t>& before = segments_.back()->raw;
  size_t history = std::min(Predictor::kWindow, before.size());
  last_->resume(start_, before.data() + (before.size() - history), history, phase_, true);
  std::unique_lock<std::mutex> hold(lock_);
  // firstMade_ is set even when the first segment failed, so this wait ends; the error then
  // surfaces from writeFront().
  made_.wait(hold, [&] { return firstMade_; });
  last_->startFrom(*prior_);
  history_ = std::vector<uint8_t>();
}

void SegmentedRebuild::write(const uint8_t* raw, size_t n) {
  while (n) {
    if (last_) return last_->write(raw, n);
    Segment& s = *filling_;
    size_t take = std::min(n, s.history + s.rawSize - s.raw.size());
    s.raw.insert(s.raw.end(), raw, raw + take);
    raw += take;
    n -= take;
    if (s.raw.size() < s.history + s.rawSize) continue;
    if (!pool_.joinable()) {
      // work() returns only on closing, so the pool gets a thread of its own; a recipe of one
      // segment never starts it.
      pool_ = std::thread([this] { parallelFor(kSegmentThreads, kSegmentThreads, [this](size_t) { work(); }); });
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      queue_.push_back(&s);
    }
    queued_.notify_one();
    // Comes after queueing, as nextSegment() may wait for this very segment to be made.
    nextSegment();
  }
}

void SegmentedRebuild::finish() {
  if (!last_) throw DecodeError("raw bytes ended before the deflate recipe");
  last_->finish();
  lastFeed_->drain();
  // Joined::write() empties segments_ and clears phase_ once the last segment writes a byte;
  // anything left here means that it never did.
  if (!segments_.empty() || phase_ != 0) throw DecodeError("deflate recipe's last segment made no bits");
}

void SegmentedRebuild::Joined::write(const uint8_t* data, size_t n) {
  // The earlier segments go out first, which also leaves in carry_ the bits that the last
  // segment's first byte lacks.
  SegmentedRebuild& r = r_;
  while (!r.segments_.empty()) r.writeFront();
  if (n && r.phase_) {
    uint8_t first = uint8_t(data[0] | r.carry_);
    r.out_.write(&first, 1);
    ++data, --n;
    r.phase_ = 0;
  }
  r.out_.write(data, n);
}

void SegmentedRebuild::writeFront() {
  Segment& s = *segments_.front();
  {
    std::unique_lock<std::mutex> hold(lock_);
    made_.wait(hold, [&] { return s.done; });
  }
  if (s.error) std::rethrow_exception(s.error);
  // Its first bits are left zero for those that the segment before it did not fill.
  uint64_t bits = s.phase + s.bits;
  s.out[0] |= carry_;
  // With phase 3 and 18 bits, two whole bytes go out and the third, partly filled, becomes carry_.
  // A segment ending inside its first byte writes nothing and passes the earlier bits on, since
  // carry_ was merged in above.
  out_.write(s.out.data(), size_t(bits / 8));
  carry_ = bits % 8 ? s.out.back() : 0;
  inFlight_ -= s.cost;
  segments_.pop_front();
}

void SegmentedRebuild::work() {
  for (;;) {
    Segment* s;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // The first segment's probabilities are where the others start.
      queued_.wait(hold, [&] { return closing_ || (!queue_.empty() && (queue_.front()->first || firstMade_)); });
      if (queue_.empty()) return;
      s = queue_.front();
      queue_.pop_front();
    }
    try {
      make(*s);
    } catch (...) {
      // writeFront() rethrows this on the caller's thread, when the segment's turn comes.
      s->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      s->done = true;
      firstMade_ = true;
    }
    made_.notify_all();
    queued_.notify_all();
  }
}

void SegmentedRebuild::make(Segment& s) {
  BodyFeed feed(s.body);
  RangeDecoder decoder(feed);
  SegmentOutput out(s.out, size_t((s.phase + s.bits + 7) / 8));
  Walker<RangeDecoder> walker(params_, &decoder, out);
  walker.resume(s.start, s.raw.data(), s.history, s.phase, false);
  if (!s.first) walker.startFrom(*prior_);
  walker.write(s.raw.data() + s.history, s.rawSize);
  walker.finish();
  // Needs no lock: other threads read prior_ only after firstMade_, which work() sets under the
  // lock once this returns.
  if (s.first) *prior_ = walker.model();
  // writeFront() splits bytes by the stated bits, so they must be exact; both sides include the
  // phase bits that resume() put.
  if (walker.bits() != s.phase + s.bits) throw DecodeError("deflate recipe segment makes other bits than it states");
}

}  // namespace vxcodec::deflate
