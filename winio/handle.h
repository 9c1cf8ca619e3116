// An owned Win32 handle, closed when it goes.
#pragma once
#include <windows.h>

namespace vxwinio {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { release(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes the handle now; false if closing failed (GetLastError says why).
  bool release();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace vxwinio
