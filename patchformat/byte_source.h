// Where a patch is read from: a file, a file region behind an executable image, or memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vxpatch {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at offset, or throws (PatchError with code Io for the sources here).
  // Callers never ask for bytes past size().
  virtual void readAt(uint64_t offset, uint8_t* out, size_t n) = 0;
};

class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(const std::filesystem::path& path);  // throws PatchError(Io)
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  std::ifstream file_;
  uint64_t size_ = 0;
};

class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace vxpatch
