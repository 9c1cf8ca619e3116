#include "winio/win32_byte_source.h"

#include "patchformat/patch_error.h"

namespace vxwinio {

using vxpatch::PatchError;
using vxpatch::PatchErrorCode;

Win32ByteSource::Win32ByteSource(const std::wstring& path) {
  file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file_ == INVALID_HANDLE_VALUE)
    throw PatchError(PatchErrorCode::Io, "cannot open the patch file (error " + std::to_string(GetLastError()) + ")");
  // A pipe or device named as the patch would be read from as if it were one (a FIFO under Wine
  // even opens without blocking): only a file on a disk is.
  if (GetFileType(file_) != FILE_TYPE_DISK) {
    CloseHandle(file_);
    throw PatchError(PatchErrorCode::Io, "the patch is not a file");
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file_, &size)) {
    CloseHandle(file_);
    throw PatchError(PatchErrorCode::Io, "cannot read the patch file's size");
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
}

Win32ByteSource::~Win32ByteSource() { CloseHandle(file_); }

void Win32ByteSource::readAt(uint64_t offset, uint8_t* out, size_t n) {
  while (n > 0) {
    DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file_, out, chunk, &got, &at) || got != chunk)
      throw PatchError(PatchErrorCode::Io, "cannot read the patch file");
    out += got;
    offset += got;
    n -= got;
  }
}

}  // namespace vxwinio
