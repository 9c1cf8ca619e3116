// How much memory the machine has, for the builder's default budget.
#pragma once
#include <cstdint>

namespace vxbuild {

// Physical memory in bytes; 0 when the system does not say.
uint64_t physicalMemory();

// The budget `patchkit build` keeps within unless told otherwise: three quarters of the physical
// memory, and 1 GiB when the system does not say.
uint64_t defaultMemoryBudget();

}  // namespace vxbuild
