// Finds the x86 code sections of a PE or ELF image, where the call/jump filter pays off.
#pragma once
#include <cstdint>

#include "codec/format.h"

namespace vxcodec {

// File ranges of executable sections of 32-bit x86 images, ascending and disjoint; no ranges for
// anything else.
format::CodeMap findCodeRanges(const uint8_t* data, uint64_t size);

}  // namespace vxcodec
