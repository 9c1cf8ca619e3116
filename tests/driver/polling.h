// Waiting for something another process does: poll with a time-out instead of sleeping a fixed time.
#pragma once

#include <windows.h>

namespace vxdriver {

// Generous, since a loaded machine running many Wine prefixes at once can be slow.
constexpr DWORD kDefaultTimeoutMs = 20000;

// Calls condition until it returns true or timeoutMs have passed; returns its last answer.
template <typename Condition>
bool pollUntil(Condition condition, DWORD timeoutMs = kDefaultTimeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(15);
  }
}

}  // namespace vxdriver
