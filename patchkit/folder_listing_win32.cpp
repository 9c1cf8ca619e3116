/*
 * Lists a folder tree through the wide Find functions, one folder at a time. listTree puts the
 * root into its prefixed form, and listInto carries two paths downwards: the wide one that the
 * system opens and the UTF-8 one, with '/', that goes into the nodes. All levels append to the
 * same vector, a folder's own entries before those of its subfolders.
 */
#include <windows.h>

#include "winio/code_page_text.h"
#include "patchkit/build_error.h"
#include "patchkit/folder_listing.h"

namespace fs = std::filesystem;

namespace vxbuild {
namespace {

std::wstring below(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;  // "\\?\C:\" ends in one
}

void listInto(const std::wstring& folder, const std::string& relative, std::vector<ListedNode>& nodes) {
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(below(folder, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return;  // a drive's empty root lists nothing at all
    throw BuildError("reading folder '" + vxwinio::wideToUtf8(folder) + "' failed (error " +
                     std::to_string(GetLastError()) + ")");
  }
  // Subfolders are read only after this search is closed, so one search handle is open at a time
  // however deep the tree is.
  std::vector<std::wstring> subfolders;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    ListedNode node;
    node.path = (relative.empty() ? "" : relative + "/") + vxwinio::wideToUtf8(name);
    DWORD attributes = found.dwFileAttributes;
    // Must be tested before the directory attribute: a junction or folder link carries both, and
    // would otherwise be walked into.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      node.kind = ListedKind::Link;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      node.kind = ListedKind::Folder;
      subfolders.push_back(name);
    } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
      node.kind = ListedKind::Other;
    } else {
      // A high part of 1 and a low part of 5 make 4294967301 bytes.
      node.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    }
    nodes.push_back(std::move(node));
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which may overwrite it.
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES)
    throw BuildError("reading folder '" + vxwinio::wideToUtf8(folder) + "' failed (error " + std::to_string(error) +
                     ")");
  for (const std::wstring& name : subfolders) {
    std::string sub = (relative.empty() ? "" : relative + "/") + vxwinio::wideToUtf8(name);
    listInto(below(folder, name), sub, nodes);
  }
}

}  // namespace

std::vector<ListedNode> listTree(const fs::path& root) {
  std::wstring folder = openableFolder(root).wstring();
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw BuildError("'" + root.u8string() + "' is not a folder");
  std::vector<ListedNode> nodes;
  listInto(folder, "", nodes);
  return nodes;
}

fs::path openableFolder(const fs::path& folder) {
  // Absolute and with the \\?\ prefix, under which Windows takes any path length.
  const std::wstring given = folder.wstring();
  // With no buffer the call returns the length including the final null; the second returns it
  // without, so a result of n or more means the path no longer fits.
  DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  if (n == 0 || GetFullPathNameW(given.c_str(), n, full.data(), nullptr) >= n)
    throw BuildError("'" + folder.u8string() + "' is not a folder");
  full.resize(wcslen(full.c_str()));
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  // A prefixed path also starts with two backslashes, so it is tested before the network form.
  // "C:\game\" becomes "\\?\C:\game", and "\\host\share" becomes "\\?\UNC\host\share".
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace vxbuild
