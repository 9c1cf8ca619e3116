// A file's whole content as one byte range, for the encoder. The file is mapped, natively and on
// Windows, so its pages are clean copies of the file that the system can drop and read again when
// memory runs short; on a multi-GiB game asset that is the difference between fitting and not.
#pragma once
#include <cstdint>
#include <filesystem>

namespace vxbuild {

class FileBytes {
 public:
  // Throws BuildError when the file cannot be read or mapped or its size is not `size`.
  FileBytes(const std::filesystem::path& file, uint64_t size);
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace vxbuild
