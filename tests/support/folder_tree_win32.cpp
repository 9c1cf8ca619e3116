#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/folder_tree.h"

namespace vxtest {

namespace fs = std::filesystem;

namespace {

// Through \\?\ and the wide API: the tests' folders go deeper than MAX_PATH, which std::filesystem
// does not reach here.
std::wstring longForm(const fs::path& path) {
  std::wstring full = fs::absolute(path).wstring();
  std::replace(full.begin(), full.end(), L'/', L'\\');
  // \\?\ paths are taken as they are: a trailing backslash would double the next one.
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full.rfind(L"\\\\?\\", 0) == 0 ? full : L"\\\\?\\" + full;
}

std::wstring widen(const std::string& utf8) {
  // UTF-16 never needs more units than UTF-8 has bytes, so this buffer is enough; resize then cuts
  // it to the count returned. A two-byte "é" becomes one unit.
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size())));
  return wide;
}

std::string narrow(const std::wstring& wide) {
  // A UTF-16 unit takes at most three bytes in UTF-8, so four leave room to spare.
  std::string text(wide.size() * 4, '\0');
  text.resize(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), int(text.size()), nullptr, nullptr));
  return text;
}

// The folder and every one above it that is missing yet.
void makeFolders(const std::wstring& full) {
  // Past "\\?\C:\": the drive is there.
  for (size_t slash = full.find(L'\\', 7);; slash = full.find(L'\\', slash + 1)) {
    // With npos, substr gives the whole path, so the last round makes the folder itself. For
    // "\\?\C:\a\b" the search finds the backslash at 8: "\\?\C:\a" is made first, then the whole.
    std::wstring prefix = full.substr(0, slash);
    if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make the folder " + narrow(prefix));
    if (slash == std::wstring::npos) return;
  }
}

std::string readWide(const std::wstring& full) {
  HANDLE file =
      CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + narrow(full));
  LARGE_INTEGER size;
  std::string bytes;
  bool ok = GetFileSizeEx(file, &size);
  if (ok) bytes.resize(size_t(size.QuadPart));
  // ReadFile takes a 32-bit count, so large files go in pieces of at most 1 GiB. A read of 0 bytes
  // before the end counts as a failure, or the loop would never finish; an empty file skips the
  // loop.
  for (size_t done = 0; ok && done < bytes.size();) {
    DWORD got = 0;
    ok = ReadFile(file, &bytes[done], DWORD(std::min<size_t>(bytes.size() - done, 1 << 30)), &got, nullptr) && got;
    done += got;
  }
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot read " + narrow(full));
  return bytes;
}

void writeWide(const std::wstring& full, const std::string& content) {
  size_t slash = full.rfind(L'\\');
  // In "\\?\C:\x.txt" the last backslash is at 6, the drive's own, so there is no folder to make.
  if (slash != std::wstring::npos && slash > 7) makeFolders(full.substr(0, slash));
  HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + narrow(full));
  bool ok = true;
  for (size_t done = 0; ok && done < content.size();) {
    DWORD put = 0;
    ok = WriteFile(file, content.data() + done, DWORD(std::min<size_t>(content.size() - done, 1 << 30)), &put,
                   nullptr) &&
         put;
    done += put;
  }
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot write " + narrow(full));
}

// Wine shows a unix link as what it points to, and so it is read: the tests judge links apart.
void readInto(const std::wstring& root, const std::string& folder, Tree& tree) {
  WIN32_FIND_DATAW found;
  std::wstring below = folder.empty() ? root : root + L"\\" + widen(folder);
  std::replace(below.begin(), below.end(), L'/', L'\\');
  HANDLE search = FindFirstFileW((below + L"\\*").c_str(), &found);
  // A folder that cannot be listed adds nothing, so a missing root reads as an empty tree.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string path = (folder.empty() ? "" : folder + "/") + narrow(name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      tree[path] = folderNode();
      readInto(root, path, tree);
    } else {
      tree[path] = file(readWide(below + L"\\" + name), found.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

void writeTree(const fs::path& root, const Tree& tree) {
  const std::wstring full = longForm(root);
  makeFolders(full);
  for (const auto& [path, node] : withParents(tree)) {
    std::wstring where = full + L"\\" + widen(path);
    std::replace(where.begin(), where.end(), L'/', L'\\');
    if (node.folder) {
      makeFolders(where);
      continue;
    }
    writeWide(where, node.content);
    // Set last, as Windows does not open a read-only file for writing.
    if (node.readOnly && !SetFileAttributesW(where.c_str(), FILE_ATTRIBUTE_READONLY))
      throw std::runtime_error("cannot make " + path + " read-only");
  }
}

Tree readTree(const fs::path& root) {
  Tree tree;
  readInto(longForm(root), "", tree);
  return tree;
}

std::string readFile(const fs::path& path) { return readWide(longForm(path)); }

void writeFile(const fs::path& path, const std::string& content) { writeWide(longForm(path), content); }

}  // namespace vxtest
