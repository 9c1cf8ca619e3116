// Reading a file at an offset, whatever the size: ReadFile takes 32-bit counts, so large reads go
// in pieces, each at its own offset (no shared file pointer).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace vxwinio {

// The most one ReadFile or WriteFile is asked for; well below the 32-bit limit.
constexpr size_t kLargestTransfer = size_t(1) << 30;

enum class ReadOutcome {
  Complete,
  Failed,     // ReadFile failed; GetLastError() says why
  EndOfFile,  // the file ends before offset + n
};

ReadOutcome readExactlyAt(HANDLE file, uint64_t offset, uint8_t* out, size_t n);

}  // namespace vxwinio
