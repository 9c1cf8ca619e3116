#include "winio/win32_byte_source.h"

#include "patchformat/patch_error.h"
#include "winio/positional_read.h"

namespace vxwinio {

using vxpatch::PatchError;
using vxpatch::PatchErrorCode;

Win32ByteSource::Win32ByteSource(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS,
                        nullptr)) {
  if (!file_.valid())
    throw PatchError(PatchErrorCode::Io, "cannot open the patch file (error " + std::to_string(GetLastError()) + ")");
  // A pipe or device named as the patch would be read from as if it were one (a FIFO under Wine
  // even opens without blocking): only a file on a disk is.
  if (GetFileType(file_.get()) != FILE_TYPE_DISK) throw PatchError(PatchErrorCode::Io, "the patch is not a file");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file_.get(), &size)) throw PatchError(PatchErrorCode::Io, "cannot read the patch file's size");
  size_ = static_cast<uint64_t>(size.QuadPart);
}

void Win32ByteSource::readAt(uint64_t offset, uint8_t* out, size_t n) {
  if (readExactlyAt(file_.get(), offset, out, n) != ReadOutcome::Complete)
    throw PatchError(PatchErrorCode::Io, "cannot read the patch file");
}

}  // namespace vxwinio
