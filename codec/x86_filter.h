// Reversible rewrite of x86 rel32 call/jump operands (E8/E9) into absolute targets, so code that
// moved still matches. The parse restarts at every aligned block and code-range boundary, which
// lets a reader filter any block of the old content on its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "codec/format.h"

namespace vxcodec {

constexpr uint64_t kFilterBlock = uint64_t(1) << 10;

// buf holds the bytes [offset, offset + n) of a file whose code `map` describes. offset must be a
// multiple of kFilterBlock; n too, unless the span ends where the file ends.
void filterSpan(uint8_t* buf, uint64_t offset, size_t n, const format::CodeMap& map, bool forward);

}  // namespace vxcodec
