#include "winio/win32_no_follow.h"

#include <winternl.h>

#include <algorithm>
#include <vector>

#include "patchapply/file_system.h"
#include "winio/code_page_text.h"

namespace vxwinio {

using vxapply::FsError;
using vxapply::FsFailure;

namespace {

// The path's components as wide names; only plain names, so nothing can climb out, name a
// stream ("file:stream") or mean something else to Windows.
std::vector<std::wstring> componentsOf(const std::string& path) {
  std::vector<std::wstring> names;
  if (path.empty()) return names;
  auto wide = utf8ToWide(path);
  if (!wide) throw FsError(FsFailure::Other, "name", path, "not UTF-8");
  size_t start = 0;
  while (true) {
    size_t slash = wide->find(L'/', start);
    std::wstring name = wide->substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\:") != std::wstring::npos)
      throw FsError(FsFailure::Other, "name", path, "not a plain relative path");
    names.push_back(std::move(name));
    if (slash == std::wstring::npos) return names;
    start = slash + 1;
  }
}

// The name the system gives an open file: on Windows its volume's device and the path on it, on
// Wine the resolved unix path as a DOS path. GetFinalPathNameByHandle would do, but Wine's gives
// up on names beyond MAX_PATH.
std::wstring handleName(HANDLE handle) {
  std::vector<unsigned char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 1024 * sizeof(wchar_t));
  while (true) {
    ULONG needed = 0;
    NTSTATUS status = NtQueryObject(handle, ObjectNameInformation, buffer.data(), ULONG(buffer.size()), &needed);
    if (status >= 0) {
      const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
      return std::wstring(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
    }
    if (needed <= buffer.size() || buffer.size() > (1u << 20)) return {};
    buffer.resize(needed);
  }
}

}  // namespace

DWORD win32Error(LONG status) { return RtlNtStatusToDosError(status); }

namespace {

FsFailure failureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FsFailure::NotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FsFailure::AlreadyExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return FsFailure::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FsFailure::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FsFailure::DiskFull;
    case ERROR_DIR_NOT_EMPTY:
      return FsFailure::NotEmpty;
    default:
      return FsFailure::Other;
  }
}

}  // namespace

void fail(const char* operation, const std::string& path, DWORD error) {
  throw FsError(failureOf(error), operation, path, "Windows error " + std::to_string(error));
}

NoFollowRoot::NoFollowRoot(const std::wstring& root) {
  // The root alone is opened by its path, following links: where the game lives is the player's
  // choice. Its resolved name is what every handle below it must be found under.
  root_ = Handle(CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                             kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!root_.valid()) {
    DWORD error = GetLastError();
    fail("open game folder", wideToUtf8(root), error);
  }
  FILE_BASIC_INFO basic;
  if (GetFileType(root_.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(root_.get(), FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    throw FsError(FsFailure::Other, "open game folder", wideToUtf8(root), "not a folder");
  name_ = handleName(root_.get());
  if (name_.empty()) throw FsError(FsFailure::Other, "resolve game folder", wideToUtf8(root));
  if (name_.back() == L'\\') name_.pop_back();  // a drive's root
}

bool NoFollowRoot::isIn(HANDLE handle, const Entry& folder, const std::wstring& leaf, std::wstring* name) const {
  // Each name is judged against its checked parent's, as the system gives both, so the same
  // spelling of the folders above is compared. Names match without regard to case; a short (8.3)
  // alias never matches its long name, so it counts as foreign too, which errs on the safe side.
  const std::wstring expected = folder.where + L"\\" + leaf;
  *name = handleName(handle);
  return !name->empty() && CompareStringOrdinal(name->data(), int(name->size()), expected.data(), int(expected.size()),
                                                TRUE) == CSTR_EQUAL;
}

Entry NoFollowRoot::check(Handle handle, const Entry& folder, const std::wstring& leaf) const {
  Entry entry;
  entry.handle = std::move(handle);
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (GetFileType(entry.handle.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(entry.handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    entry.kind = EntryKind::Untouchable;
    return entry;
  }
  bool here = isIn(entry.handle.get(), folder, leaf, &entry.where);
  entry.attributes = tag.FileAttributes;
  if (!here)
    entry.kind = EntryKind::Untouchable;
  else if (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
    entry.kind = EntryKind::Foreign;
  else
    entry.kind = tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::Folder : EntryKind::File;
  return entry;
}

LONG NoFollowRoot::openIn(const Entry& folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                          ULONG disposition, ULONG options, Handle* out) const {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = text.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder.handle.get(), nullptr);
  IO_STATUS_BLOCK io;
  HANDLE handle = INVALID_HANDLE_VALUE;
  NTSTATUS status = NtCreateFile(
      &handle, access | SYNCHRONIZE, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
      options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status >= 0) *out = Handle(handle);
  return status;
}

Entry NoFollowRoot::find(const std::string& path) const {
  std::vector<std::wstring> names = componentsOf(path);
  Entry current;
  HANDLE copy;
  if (!DuplicateHandle(GetCurrentProcess(), root_.get(), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    fail("inspect", path);
  current.handle = Handle(copy);
  current.kind = EntryKind::Folder;
  current.attributes = FILE_ATTRIBUTE_DIRECTORY;
  current.where = name_;
  std::string prefix;
  for (size_t i = 0; i < names.size(); ++i) {
    if (current.kind != EntryKind::Folder) {
      // Something on the way is no plain folder: below a file there is nothing; below anything
      // foreign the path is foreign, and the handle is not its entry.
      if (current.kind != EntryKind::File)
        current.kind = EntryKind::Untouchable;
      else
        current = Entry();
      return current;
    }
    prefix = vxapply::joinPath(prefix, wideToUtf8(names[i]));
    Handle child;
    LONG status = openIn(current, names[i], FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, &child);
    if (status == kNoSuchFile) {
      Entry dangling;
      dangling.kind = EntryKind::Untouchable;
      return dangling;
    }
    // A name on its way out (Windows keeps it while others hold the file) is there for nothing.
    if (status == kDeletePending) return Entry();
    if (status < 0) {
      DWORD error = win32Error(status);
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Entry();
      fail("inspect", prefix, error);
    }
    Entry next = check(std::move(child), current, names[i]);
    current = std::move(next);
  }
  return current;
}

Entry NoFollowRoot::findParent(const std::string& path, std::wstring* leaf) const {
  std::vector<std::wstring> names = componentsOf(path);
  if (names.empty()) throw FsError(FsFailure::Other, "name", path, "the game folder itself");
  Entry parent = find(vxapply::parentPath(path));
  if (parent.kind == EntryKind::Absent || parent.kind == EntryKind::File)
    throw FsError(FsFailure::NotFound, "find folder of", path);
  if (parent.kind != EntryKind::Folder)
    throw FsError(FsFailure::Foreign, "find folder of", path, "a link or special entry on the way");
  *leaf = names.back();
  return parent;
}

Handle NoFollowRoot::reopen(const Entry& entry, ACCESS_MASK access, ULONG share, const std::string& path) const {
  // The same file object again, so nothing swapped in at the path since the check can be reached.
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (entry.kind == EntryKind::File ? 0 : FILE_FLAG_BACKUP_SEMANTICS);
  Handle handle(ReOpenFile(entry.handle.get(), access, share, flags));
  if (!handle.valid()) fail("open", path);
  return handle;
}

}  // namespace vxwinio
