/*
 * Hands out the gLive and gPeak counters of allocation_counter.h through plain functions.
 */
#include "patchkit/tests/counted_allocations.h"

#include "codec/tests/allocation_counter.h"

namespace vxtest {

size_t liveBytes() { return gLive; }
void resetPeak() { gPeak = size_t(gLive); }
size_t peakBytes() { return gPeak; }

}  // namespace vxtest
