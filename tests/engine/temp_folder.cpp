/*
 * Creates a new folder on construction and deletes it on destruction. The name joins the process
 * id and a counter, so several objects in one process get different folders. removeTree calls
 * itself for what a folder holds and ignores failed deletions.
 */
#include "tests/engine/temp_folder.h"

#include <windows.h>

#include <stdexcept>

namespace engine_test {

namespace {

// Adds the prefix once only: the recursion in removeTree passes paths that already have it.
std::wstring longForm(const std::wstring& path) {
  return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, base);
  static unsigned counter = 0;
  for (;;) {
    std::wstring candidate =
        std::wstring(base) + L"vxengine-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    // A name that is taken leads to the next number; another error could repeat for ever, so it
    // throws.
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a temporary folder");
  }
}

TempFolder::~TempFolder() { removeTree(path_); }

void removeTree(const std::wstring& path) {
  std::wstring full = longForm(path);
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(full.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(full.c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((full + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") removeTree(full + L"\\" + name);
    } while (FindNextFileW(search, &found));
    // An open search could keep the folder from being removed.
    FindClose(search);
  }
  RemoveDirectoryW(full.c_str());
}

}  // namespace engine_test
