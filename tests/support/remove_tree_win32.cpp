#include <windows.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace vxtest {

namespace {

std::wstring longForm(const std::wstring& path) { return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path; }

void removeWide(const std::wstring& full) {
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(full.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(full.c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((full + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") removeWide(full + L"\\" + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(full.c_str());
}

}  // namespace

// Through the wide API with \\?\, clearing read-only attributes on the way: Windows refuses to delete
// a read-only file, and the tests' folders go deeper than MAX_PATH.
void removeTree(const std::filesystem::path& path) { removeWide(longForm(path.wstring())); }

}  // namespace vxtest
