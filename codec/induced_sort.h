// Suffix sorting by induced sorting (SA-IS), for where no faster library is at hand. Its order is
// the one every suffix sorter gives: plain byte order, a suffix before the longer ones it begins.
#pragma once
#include <cstdint>

namespace vxcodec {

void inducedSort(const uint8_t* data, int32_t* sa, int32_t n);

}  // namespace vxcodec
