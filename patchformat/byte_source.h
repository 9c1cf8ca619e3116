// A patch read from a file or from memory; their reads throw PatchError(Io).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "codec/byte_source.h"

namespace vxpatch {

class FileByteSource : public vxcodec::ByteSource {
 public:
  explicit FileByteSource(const std::filesystem::path& path);  // throws PatchError(Io)
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  std::ifstream file_;
  uint64_t size_ = 0;
};

class MemoryByteSource : public vxcodec::ByteSource {
 public:
  explicit MemoryByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace vxpatch
