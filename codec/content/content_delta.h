// Deltas that see through compressed content. Deflate streams inside a file (PNG image data, zip
// and jar entries, gzip and zlib streams, found by their structure, not by names) are inflated on
// both sides; the delta is taken between the inflated forms, and the applier deflates the new
// file's streams again, byte for byte (codec/deflate). A file with nothing to see through, or
// where seeing through does not pay, gets a plain delta inside the same envelope. The layout:
// docs/delta-format.md, "Content deltas".
#pragma once
#include <cstdint>
#include <memory>

#include "codec/delta.h"

namespace vxcodec {

// A file the decoder writes in order and then reads at random: it holds the old content's inflated
// form, which can be far larger than a 32-bit process may hold in memory, and the delta's tables
// and recipes. size() is the bytes written so far; readAt reads only bytes already written (and may
// come between writes).
class ScratchFile : public OutputStream, public ByteSource {};

class ScratchSpace {
 public:
  virtual ~ScratchSpace() = default;
  // A new, empty scratch file; it is gone when the pointer is.
  virtual std::unique_ptr<ScratchFile> create() = 0;
};

// Writes a content delta from old to new: never larger than the plain delta plus a few bytes.
void encodeContentDelta(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize,
                        OutputStream& out, const EncodeOptions& options = {});

// Memory encodeContentDelta holds beside its inputs, with options.matchWindow and
// options.maxInflated: both sides' inflated streams, their expanded forms, the plain delta it is
// measured against and encodeMemoryBound of the expanded forms. The flags as for encodeMemoryBound.
uint64_t contentEncodeMemoryBound(uint64_t oldSize, bool oldCode, uint64_t newSize, bool newCode,
                                  const EncodeOptions& options);

// Reads one whole content delta and writes the new content to `out`. Throws DecodeError.
void decodeContentDelta(ByteSource& old, InputStream& delta, OutputStream& out, ScratchSpace& scratch);

// Upper bound of the decoder's own memory (scratch files aside), whatever the sizes involved: the
// plain decoder's kDecodeMemoryBound and about 21 MiB more (most of it the small streams being made on
// several threads).
extern const size_t kContentDecodeMemoryBound;

}  // namespace vxcodec
