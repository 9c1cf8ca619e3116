// Counts every allocation of the program that includes this (once, in one of its sources): it
// replaces the global operator new and delete.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

// Bytes held through operator new now, and the most since the last reset of gPeak.
inline std::atomic<size_t> gLive{0}, gPeak{0};

inline void* allocateCounted(size_t n) noexcept {
  void* p = std::malloc(n + 16);
  if (!p) return nullptr;
  *static_cast<size_t*>(p) = n;
  size_t now = gLive += n;
  for (size_t peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
  }
  return static_cast<char*>(p) + 16;
}

void* operator new(size_t n) {
  void* p = allocateCounted(n);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  void* base = static_cast<char*>(p) - 16;
  gLive -= *static_cast<size_t*>(base);
  std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
// Arrays too: the sanitizers' runtime does not route them through the operator above.
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
// And the nothrow forms, which the standard library's temporary buffers use.
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocateCounted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocateCounted(n); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
