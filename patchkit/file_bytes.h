// A file's whole content as one byte range, for the encoder. Natively the file is mapped, so its
// pages are clean copies of the file that the system can drop and read again when memory runs
// short; on a multi-GiB game asset that is the difference between fitting and not. Elsewhere the
// file is read into memory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vxbuild {

class FileBytes {
 public:
  // Throws BuildError when the file cannot be read or its size is not `size`.
  FileBytes(const std::filesystem::path& file, uint64_t size);
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  void* mapping_ = nullptr;  // natively, the mapped range
  std::vector<uint8_t> read_;  // otherwise, the bytes read
};

}  // namespace vxbuild
