// The launcher runs with raised rights and the engine file lies in the user's temporary folder,
// where any process of the user may write. The image is therefore loaded only from a file that is
// locked against change and has been read back and found equal to the resource.
#include "engine/engine_file.h"

#include <cstring>

namespace {

// A name replaced by a link must not send the write elsewhere, nor the check to another file.
const DWORD OPEN_FLAGS = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

bool IsPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(file, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace

bool FileHoldsBytes(HANDLE file, const BYTE* bytes, DWORD length) {
  DWORD sizeHigh = 0;
  DWORD size = GetFileSize(file, &sizeHigh);
  if (size != length || sizeHigh != 0) return false;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) return false;
  BYTE chunk[16384];
  for (DWORD offset = 0; offset < length;) {
    DWORD wanted = length - offset < sizeof chunk ? length - offset : DWORD(sizeof chunk);
    DWORD got = 0;
    if (!ReadFile(file, chunk, wanted, &got, nullptr) || got != wanted) return false;
    if (memcmp(chunk, bytes + offset, got) != 0) return false;
    offset += got;
  }
  return true;
}

HANDLE WriteLockedEngineFile(const char* path, const BYTE* image, DWORD length) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, OPEN_FLAGS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  // The count decides: a short write (a full disk) is a failure whatever WriteFile says.
  DWORD written = 0;
  WriteFile(file, image, length, &written, nullptr);
  CloseHandle(file);
  if (written != length) return INVALID_HANDLE_VALUE;

  // The loader refuses a file that is open for writing, so the write handle has to go first.
  // Sharing only reading keeps every writer, rename and delete out while this handle is open;
  // the check then shows that nothing changed the file in between.
  HANDLE locked = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, OPEN_FLAGS, nullptr);
  if (locked == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  if (!IsPlainFile(locked) || !FileHoldsBytes(locked, image, length)) {
    CloseHandle(locked);
    return INVALID_HANDLE_VALUE;
  }
  return locked;
}
