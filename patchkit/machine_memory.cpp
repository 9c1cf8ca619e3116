/*
 * Asks the operating system for the physical memory and derives a default budget from it.
 */
#include "patchkit/machine_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vxbuild {

uint64_t physicalMemory() {
#ifdef _WIN32
  MEMORYSTATUSEX status;
  status.dwLength = sizeof(status);
  return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullTotalPhys) : 0;
#else
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, so signs are checked before the unsigned casts.
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
#endif
}

uint64_t defaultMemoryBudget() {
  uint64_t physical = physicalMemory();
  return physical ? physical / 4 * 3 : uint64_t(1) << 30;
}

}  // namespace vxbuild
