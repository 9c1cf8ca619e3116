/*
 * Repeats ReadFile until n bytes have arrived, a call fails or one brings nothing.
 */
#include "winio/positional_read.h"

#include <algorithm>

namespace vxwinio {

ReadOutcome readExactlyAt(HANDLE file, uint64_t offset, uint8_t* out, size_t n) {
  while (n > 0) {
    DWORD chunk = static_cast<DWORD>(std::min(n, kLargestTransfer));
    OVERLAPPED at = {};
    // The 64-bit offset goes in as two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file, out, chunk, &got, &at)) return ReadOutcome::Failed;
    if (got == 0) return ReadOutcome::EndOfFile;
    out += got;
    offset += got;
    n -= got;
  }
  return ReadOutcome::Complete;
}

}  // namespace vxwinio
