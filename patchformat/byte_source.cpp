/*
 * Reads exact byte ranges of a patch from an open file or a buffer in memory.
 */
#include "patchformat/byte_source.h"

#include <cstring>
#include <string>

#include "patchformat/patch_error.h"

namespace vxpatch {

FileByteSource::FileByteSource(const std::filesystem::path& path) : file_(path, std::ios::binary) {
  std::error_code ec;
  size_ = std::filesystem::file_size(path, ec);
  if (!file_ || ec) throw PatchError(PatchErrorCode::Io, "cannot open '" + path.u8string() + "'");
}

void FileByteSource::readAt(uint64_t offset, uint8_t* out, size_t n) {
  // An earlier failed read leaves the stream's error bits set, and every later read would fail
  // without this.
  file_.clear();
  file_.seekg(std::streamoff(offset));
  file_.read(reinterpret_cast<char*>(out), std::streamsize(n));
  if (!file_ || size_t(file_.gcount()) != n)
    throw PatchError(PatchErrorCode::Io,
                     "reading " + std::to_string(n) + " bytes at offset " + std::to_string(offset) + " failed");
}

void MemoryByteSource::readAt(uint64_t offset, uint8_t* out, size_t n) {
  // Compared in two steps because offset + n could wrap around; the first test keeps the
  // subtraction from going below zero. Reading 0 bytes at the very end is allowed.
  if (offset > bytes_.size() || n > bytes_.size() - offset)
    throw PatchError(PatchErrorCode::Io, "read past the end of the bytes");
  if (n) std::memcpy(out, bytes_.data() + offset, n);
}

}  // namespace vxpatch
