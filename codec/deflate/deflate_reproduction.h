// Deflate streams (RFC 1951) taken apart and made again byte for byte. The builder inflates a
// stream and records a recipe: where our own deterministic deflate encoder, run on the inflated
// bytes, would choose differently from the stream's encoder (blocks, tables, matches, literals).
// The applier runs the same encoder with the recipe and gets the original stream back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/deflate/zlib_predictor.h"
#include "codec/delta.h"

namespace vxcodec::deflate {

struct Reproduction {
  std::vector<uint8_t> raw;     // the inflated bytes
  std::vector<uint8_t> recipe;  // what Rebuilder needs besides `raw` to make the stream again
  uint64_t streamSize = 0;      // bytes of the stream, up to the end of its final block
};

// Takes apart the stream that starts at `data`. Empty when it is not a complete valid stream, when
// it inflates to more than maxRaw bytes, or when the rebuilt stream would differ (checked here).
std::optional<Reproduction> reproduce(const uint8_t* data, size_t size, size_t maxRaw);

// Makes a stream again from its inflated bytes, given in order, and its recipe. Memory does not
// grow with the sizes involved. A recipe or raw bytes that do not fit each other throw DecodeError.
// The recipe is read to its end and never past it. Its final block runs to the end of the raw
// bytes, so raw bytes that go on make a longer stream rather than an error.
//
// A recipe's first byte holds the matching parameters (level, memLevel, strategy); alone, it says
// the stream is exactly what zlib makes with them. Otherwise segments follow (segments.h), runs of
// whole blocks each with its sizes and a range-coded body: per block its type, size and header
// (made from its counts, or given), per token whether the prediction holds, and if not the literal
// or the match (length, and distance as a rank on the position's hash chain). Segments but the
// last are made on several threads once their raw bytes are in.
//
// A pure recipe is made by the linked zlib where it agrees with our own encoder (linkedZlibAgrees),
// since it is far faster; the builder checks that both make the stream. kOwn never uses zlib.
class Rebuilder {
 public:
  enum class Engine { kFastest, kOwn };
  Rebuilder(InputStream& recipe, OutputStream& out, Engine engine = Engine::kFastest);
  ~Rebuilder();
  Rebuilder(const Rebuilder&) = delete;
  Rebuilder& operator=(const Rebuilder&) = delete;
  void write(const uint8_t* raw, size_t n);
  // Throws DecodeError when the raw bytes ended before the recipe did, or the other way round.
  void finish();

 private:
  struct State;
  State* state_;
};

// The parameters of a recipe that a Rebuilder hands to the linked zlib, or none.
std::optional<Params> zlibRecipe(const uint8_t* recipe, size_t size);

// Whether a whole recipe is made in one pass on the caller's thread: a pure one, or a corrected one
// of a single segment. False for a recipe that does not say.
bool oneSegment(const uint8_t* recipe, size_t size);

// Upper bound of one Rebuilder's memory: for a pure recipe (about 1.4 MiB) its window, hash chains,
// one block's tokens, and the first time in a process, the probe of the linked zlib; for a
// corrected one (about 12.5 MiB) the segments in flight and a walk of ours on each thread.
// A Rebuilder of a recipe that is oneSegment() holds at most the third.
extern const size_t kPureRebuilderMemoryBound, kRebuilderMemoryBound, kOneSegmentRebuilderMemoryBound;

}  // namespace vxcodec::deflate
