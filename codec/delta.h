// Binary delta codec: turns an old byte string into a new one. Portable, no platform calls.
// The encoder sees both inputs whole; the decoder streams: it reads the old content by seeks,
// the delta in order, and writes the new content in order, in memory that does not grow with sizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "codec/byte_source.h"

namespace vxcodec {

// Any damaged, truncated or hostile delta ends decoding with this error.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class InputStream {
 public:
  virtual ~InputStream() = default;
  // Reads up to n bytes; returns 0 only at the end of the stream.
  virtual size_t read(uint8_t* out, size_t n) = 0;
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void write(const uint8_t* data, size_t n) = 0;
};

struct EncodeOptions {
  unsigned threads = 0;  // 0: all cores
  // Most old and new bytes indexed at once; larger inputs are matched in windows. 0: the default
  // (512 MiB). Small values are for tests.
  uint64_t matchWindow = 0;
  // Most inflated bytes of deflate streams a content delta holds for each side; streams beyond
  // it are matched as they are. The builder lowers it to stay within a memory budget.
  uint64_t maxInflated = uint64_t(3) << 30;
};

// Writes a delta from old to new. With oldSize 0 it is a plain compressor of new.
void encodeDelta(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize, OutputStream& out,
                 const EncodeOptions& options = {});

// Memory encodeDelta holds beside its inputs, for inputs of these sizes matched in windows of
// `matchWindow` bytes (0: the default): one window's index of the old content, the chains over
// the new one, the commands of one segment (estimated), and a filtered copy of each input with
// code (the `...Code` flags: findCodeRanges finds some), and the parse state of each of `threads`
// (0: one per core).
uint64_t encodeMemoryBound(uint64_t oldSize, bool oldCode, uint64_t newSize, bool newCode, uint64_t matchWindow,
                           unsigned threads);

// Reads one whole delta from `delta` and writes the new content to `out`. The delta is
// self-delimiting: decoding stops at its end and reads nothing behind it. Throws DecodeError.
void decodeDelta(ByteSource& old, InputStream& delta, OutputStream& out);

// Upper bound of the decoder's own memory, whatever the sizes involved (about 39 MiB).
extern const size_t kDecodeMemoryBound;

}  // namespace vxcodec
