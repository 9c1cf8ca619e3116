// zlib's inflate behind the codec's streams: how the content delta finds where a deflate stream
// ends, and how the old side's regions are expanded (the encoder and the decoder share this code,
// so both see the same expanded old content).
#pragma once
#include <cstdint>
#include <optional>

#include "codec/content/regions.h"
#include "codec/delta.h"

namespace vxcodec::content {

struct StreamEnd {
  uint64_t size = 0;  // bytes of the deflate stream
  uint32_t crc32 = 0, adler32 = 1;
  uint64_t rawSize = 0;
};

// Inflates the raw deflate stream at `data` to find its end; empty when it is not a complete
// stream or inflates to more than maxRaw bytes.
std::optional<StreamEnd> findStreamEnd(const uint8_t* data, uint64_t size, uint64_t maxRaw);

// Writes the inflated bytes of region [offset, offset + size) of `file`, carried as `wrapping`
// says, to `out`, and returns their count. Throws DecodeError when the region is not exactly one
// complete stream or inflates to more than maxRaw bytes.
uint64_t inflateRegion(ByteSource& file, Wrapping wrapping, uint64_t offset, uint64_t size, uint64_t maxRaw,
                       OutputStream& out);

// Upper bound of inflateRegion's memory.
extern const size_t kInflaterMemoryBound;

}  // namespace vxcodec::content
