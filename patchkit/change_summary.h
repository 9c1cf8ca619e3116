// What a patch does to one old release, counted by kind of change, for people to read.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "patchformat/manifest.h"

namespace vxbuild {

using ChangeCounts = std::array<size_t, 8>;  // indexed by vxpatch::Change

ChangeCounts countChanges(const vxpatch::Manifest& manifest, size_t release);

// "3 changed, 1 added, 2 unchanged": the kinds that occur, in a fixed order.
std::string describeChanges(const ChangeCounts& counts);

}  // namespace vxbuild
