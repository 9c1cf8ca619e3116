// Runs body(i) for i in [0, count) on `threads` threads (0: all cores). The first exception
// thrown stops the handing out of further work and is rethrown here.
#pragma once
#include <cstddef>
#include <functional>

namespace vxcodec {

unsigned resolveThreads(unsigned threads);
void parallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& body);

}  // namespace vxcodec
