// The file that carries the patch data, read through the wide API. It is opened sharing reads only,
// so nobody can change or replace it while the engine verifies and then applies what it holds;
// anything but a file on a disk is refused.
#pragma once
#include <windows.h>

#include <string>

#include "patchformat/byte_source.h"

namespace vxwinio {

class Win32ByteSource : public vxpatch::ByteSource {
 public:
  explicit Win32ByteSource(const std::wstring& path);  // throws PatchError(Io)
  ~Win32ByteSource() override;
  Win32ByteSource(const Win32ByteSource&) = delete;
  Win32ByteSource& operator=(const Win32ByteSource&) = delete;

  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
};

}  // namespace vxwinio
