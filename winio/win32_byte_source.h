// The file that carries the patch data, read through the wide API. It is opened sharing reads only,
// so nobody can change or replace it while the engine verifies and then applies what it holds;
// anything but a file on a disk is refused.
#pragma once
#include <string>

#include "patchformat/byte_source.h"
#include "winio/handle.h"

namespace vxwinio {

class Win32ByteSource : public vxcodec::ByteSource {
 public:
  explicit Win32ByteSource(const std::wstring& path);  // throws PatchError(Io)

  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  Handle file_;
  uint64_t size_ = 0;
};

}  // namespace vxwinio
