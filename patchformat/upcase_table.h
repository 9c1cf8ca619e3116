// The upper-case map that Windows folders compare names with (NTFS's $UpCase: the simple
// upper-case mapping over the Basic Multilingual Plane), as runs of code points that move by the
// same amount. The data is generated: patchformat/tools/make_upcase_table.py.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxpatch {

// first, first + stride, ... up to last each map to themselves plus delta. Sorted, disjoint.
struct UpcaseRun {
  uint16_t first, last;
  uint8_t stride;
  int32_t delta;
};

extern const UpcaseRun kUpcaseRuns[];
extern const size_t kUpcaseRunCount;

}  // namespace vxpatch
