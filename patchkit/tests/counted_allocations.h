// Every allocation of a program linked with counted_allocations.cpp is counted; the counting
// operators live in that file alone, so the compiler never sees them inlined beside the test's.
#pragma once
#include <cstddef>

namespace vxtest {

size_t liveBytes();  // held through operator new now
void resetPeak();    // the peak starts again from what is held now
size_t peakBytes();  // the most held since the last resetPeak

}  // namespace vxtest
