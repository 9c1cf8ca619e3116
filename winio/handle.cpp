/*
 * Moves and closes an owned handle, leaving INVALID_HANDLE_VALUE behind each time, so no handle is
 * closed twice.
 */
#include "winio/handle.h"

namespace vxwinio {

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  return *this;
}

bool Handle::release() {
  bool ok = !valid() || CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  return ok;
}

}  // namespace vxwinio
