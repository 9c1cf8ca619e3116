#include "winio/win32_file_system.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "winio/code_page_text.h"
#include "winio/positional_read.h"

namespace vxwinio {

using vxapply::FsError;
using vxapply::FsFailure;
using vxapply::NodeInfo;
using vxapply::NodeType;

namespace {

constexpr FILE_INFORMATION_CLASS kRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);

[[noreturn]] void foreign(const char* operation, const std::string& path) {
  throw FsError(FsFailure::Foreign, operation, path, "a link, reparse point or special file");
}

// The decoder reads the old content in small pieces, mostly one after another. Under Wine every
// ReadFile costs round trips to the server, so small reads are served from one window of the file
// read in a single call; large ones go straight to the file.
class Win32Readable : public vxapply::ReadableFile {
 public:
  Win32Readable(Handle handle, std::string path) : handle_(std::move(handle)), path_(std::move(path)) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_.get(), &size)) fail("open", path_);
    size_ = static_cast<uint64_t>(size.QuadPart);
  }
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (n >= kWindowSize) {
      readFromFile(offset, out, n);
      return;
    }
    while (n > 0) {
      if (offset < windowStart_ || offset >= windowStart_ + window_.size()) fillWindow(offset);
      size_t at = static_cast<size_t>(offset - windowStart_);
      size_t take = std::min(n, window_.size() - at);
      std::memcpy(out, window_.data() + at, take);
      out += take;
      offset += take;
      n -= take;
    }
  }

 private:
  static constexpr size_t kWindowSize = size_t(256) << 10;

  void fillWindow(uint64_t offset) {
    if (offset >= size_) throw FsError(FsFailure::Other, "read", path_, "file ends early");
    window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - offset)));
    readFromFile(offset, window_.data(), window_.size());
    windowStart_ = offset;
  }
  void readFromFile(uint64_t offset, uint8_t* out, size_t n) {
    switch (readExactlyAt(handle_.get(), offset, out, n)) {
      case ReadOutcome::Complete:
        return;
      case ReadOutcome::Failed:
        fail("read", path_);
      case ReadOutcome::EndOfFile:
        throw FsError(FsFailure::Other, "read", path_, "file ends early");
    }
  }

  Handle handle_;
  std::string path_;
  uint64_t size_ = 0;
  std::vector<uint8_t> window_;
  uint64_t windowStart_ = 0;
};

// The applier already writes in large pieces, so every write goes straight to the file.
class Win32Writable : public vxapply::WritableFile {
 public:
  Win32Writable(Handle handle, std::string path) : handle_(std::move(handle)), path_(std::move(path)) {}
  void write(const uint8_t* data, size_t n) override {
    while (n > 0) {
      DWORD chunk = static_cast<DWORD>(std::min(n, kLargestTransfer));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), data, chunk, &written, nullptr)) fail("write", path_);
      if (written == 0) fail("write", path_, ERROR_DISK_FULL);
      data += written;
      n -= written;
    }
  }
  void flush() override {
    if (!FlushFileBuffers(handle_.get())) fail("flush", path_);
  }
  void close() override {
    if (!handle_.release()) fail("close", path_);
  }

 private:
  Handle handle_;
  std::string path_;
};

// Held for the whole run, the handle shares nothing, so a second run (or a second object in
// this process) cannot open the file; it is marked for deletion, so it goes with the handle,
// also when the process dies.
class Win32FolderLock : public vxapply::FolderLock {
 public:
  explicit Win32FolderLock(Handle handle) : handle_(std::move(handle)) {}

 private:
  Handle handle_;
};

void markDeleted(HANDLE handle, const char* operation, const std::string& path) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) fail(operation, path);
}

// A name for a file that must leave its folder before another program lets go of it. Never one
// that exists: the rename does not replace, and a taken name only means another try.
std::wstring departureName(unsigned attempt) {
  wchar_t text[64];
  swprintf(text, 64, L".vxupdate-removed-%08lx-%08lx-%u", GetCurrentProcessId(), GetTickCount(), attempt);
  return text;
}

}  // namespace

Win32FileSystem::Win32FileSystem(const std::wstring& root) : root_(root) {
  DWORD n = GetFullPathNameW(root.c_str(), 0, nullptr, nullptr);
  volumePath_.assign(n, L'\0');
  if (n == 0 || GetFullPathNameW(root.c_str(), n, volumePath_.data(), nullptr) >= n) fail("resolve", wideToUtf8(root));
  volumePath_.resize(wcslen(volumePath_.c_str()));
  if (volumePath_.back() != L'\\') volumePath_ += L'\\';
}

Entry Win32FileSystem::findAs(const std::string& path, EntryKind wanted, const char* operation) const {
  Entry entry = root_.find(path);
  if (entry.kind == wanted) return entry;
  switch (entry.kind) {
    case EntryKind::Absent:
      fail(operation, path, ERROR_FILE_NOT_FOUND);
    case EntryKind::Foreign:
    case EntryKind::Untouchable:
      foreign(operation, path);
    case EntryKind::Folder:
      fail(operation, path, ERROR_ACCESS_DENIED);  // as Windows answers for a folder
    case EntryKind::File:
      fail(operation, path, ERROR_DIRECTORY);
  }
  fail(operation, path, ERROR_INVALID_FUNCTION);
}

NodeInfo Win32FileSystem::stat(const std::string& path) {
  Entry entry = root_.find(path);
  NodeInfo info;
  switch (entry.kind) {
    case EntryKind::Absent:
      return info;
    case EntryKind::Foreign:
    case EntryKind::Untouchable:
      info.type = NodeType::Other;
      return info;
    case EntryKind::Folder:
      info.type = NodeType::Folder;
      return info;
    case EntryKind::File:
      break;
  }
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(entry.handle.get(), FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(entry.handle.get(), FileBasicInfo, &basic, sizeof basic))
    fail("inspect", path);
  info.type = NodeType::File;
  info.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  info.readOnly = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  // The change time moves with every write and cannot be set back by SetFileTime; FAT keeps none.
  info.stamp =
      static_cast<uint64_t>(basic.ChangeTime.QuadPart ? basic.ChangeTime.QuadPart : basic.LastWriteTime.QuadPart);
  return info;
}

std::vector<std::string> Win32FileSystem::list(const std::string& folder) {
  Entry entry = findAs(folder, EntryKind::Folder, "list");
  Handle handle = root_.reopen(entry, FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, folder);
  std::vector<std::string> names;
  std::vector<unsigned char> buffer(64 << 10);
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(handle.get(), kind, buffer.data(), DWORD(buffer.size()))) {
      DWORD error = GetLastError();
      // The root of a drive has no "." or "..", so an empty one finds nothing at all.
      if (error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND) return names;
      fail("list", folder, error);
    }
    for (size_t at = 0;;) {
      const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      std::wstring name(found->FileName, found->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(wideToUtf8(name));
      if (found->NextEntryOffset == 0) break;
      at += found->NextEntryOffset;
    }
  }
}

std::unique_ptr<vxapply::ReadableFile> Win32FileSystem::openRead(const std::string& path) {
  Entry entry = findAs(path, EntryKind::File, "open");
  // Sharing reads only: nobody may change an old file while the delta reads from it.
  Handle handle = root_.reopen(entry, GENERIC_READ, FILE_SHARE_READ, path);
  return std::make_unique<Win32Readable>(std::move(handle), path);
}

std::unique_ptr<vxapply::WritableFile> Win32FileSystem::createNew(const std::string& path) {
  std::wstring name;
  Entry folder = root_.findParent(path, &name);
  // Creating never opens what is there, so a link at the name is never written through; and this
  // is the only write, so a file with hard links elsewhere is never written in place either.
  Handle handle;
  LONG status = root_.openIn(folder, name, GENERIC_WRITE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, &handle);
  if (status < 0) fail("create", path, win32Error(status));
  return std::make_unique<Win32Writable>(std::move(handle), path);
}

void Win32FileSystem::renameInto(HANDLE handle, const Entry& folder, const std::wstring& name,
                                 const std::string& from) {
  // The rename goes through the handle of the checked entry into the handle of the checked target
  // folder: on Wine a rename by path would move what a link points to.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = FALSE;  // a taken name is an error, the transaction never overwrites
  rename->RootDirectory = folder.handle.get();
  rename->FileNameLength = ULONG(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
  IO_STATUS_BLOCK io;
  NTSTATUS status = NtSetInformationFile(handle, &io, rename, ULONG(buffer.size()), kRenameInformation);
  if (status < 0) fail("move", from, win32Error(status));
}

void Win32FileSystem::move(const std::string& from, const std::string& to) {
  Entry entry = root_.find(from);
  if (entry.kind == EntryKind::Absent) fail("move", from, ERROR_FILE_NOT_FOUND);
  // A foreign entry is moved as itself where its handle is the entry (Windows opens a reparse
  // point as such). Where a link was followed (Wine), the handle is its target and nothing can
  // move the link alone: Wine's own rename by path moves the target too.
  if (entry.kind == EntryKind::Untouchable) foreign("move", from);
  std::wstring name;
  Entry folder = root_.findParent(to, &name);
  // Wine's rename replaces a dangling link, which it takes for no name at all.
  if (root_.find(to).kind != EntryKind::Absent) fail("move", from, ERROR_ALREADY_EXISTS);
  Handle handle = root_.reopen(entry, DELETE | SYNCHRONIZE, kShareAll, from);
  renameInto(handle.get(), folder, name, from);
}

void Win32FileSystem::removeFile(const std::string& path) {
  Entry entry = findAs(path, EntryKind::File, "remove");
  if (entry.attributes & FILE_ATTRIBUTE_READONLY) fail("remove", path, ERROR_ACCESS_DENIED);
  // Alone with the file, deleting it takes its name with our handles.
  Handle alone(ReOpenFile(entry.handle.get(), DELETE, FILE_SHARE_DELETE, FILE_FLAG_OPEN_REPARSE_POINT));
  if (alone.valid()) {
    markDeleted(alone.get(), "remove", path);
    return;
  }
  if (GetLastError() != ERROR_SHARING_VIOLATION) fail("remove", path);
  // Another program holds the file and lets it be deleted (an old file still in use). Windows
  // without POSIX deletion, and Wine, keep its name until that program lets go, which would keep
  // its folder (our work folder) from going. So it is first renamed into the root under a name of
  // its own, and then deleted there: the name vanishes by itself when the file is released.
  // Should the run die between the two steps, that one file is left under the telling name.
  Handle handle = root_.reopen(entry, DELETE | SYNCHRONIZE, kShareAll, path);
  Entry top = root_.find("");
  for (unsigned attempt = 0;; ++attempt) {
    try {
      renameInto(handle.get(), top, departureName(attempt), path);
      break;
    } catch (const FsError& e) {
      if (e.failure() != FsFailure::AlreadyExists || attempt == 100) throw;
    }
  }
  markDeleted(handle.get(), "remove", path);
}

void Win32FileSystem::makeFolder(const std::string& path) {
  std::wstring name;
  Entry folder = root_.findParent(path, &name);
  Handle handle;
  LONG status = root_.openIn(folder, name, FILE_LIST_DIRECTORY, kShareAll, FILE_CREATE, FILE_DIRECTORY_FILE, &handle);
  if (status < 0) fail("make folder", path, win32Error(status));
}

void Win32FileSystem::removeFolder(const std::string& path) {
  Entry entry = findAs(path, EntryKind::Folder, "remove folder");
  Handle handle = root_.reopen(entry, DELETE | SYNCHRONIZE, kShareAll, path);
  markDeleted(handle.get(), "remove folder", path);
}

void Win32FileSystem::setReadOnly(const std::string& path, bool readOnly) {
  Entry entry = root_.find(path);
  if (entry.kind == EntryKind::Foreign || entry.kind == EntryKind::Untouchable) foreign("set attributes of", path);
  if (entry.kind == EntryKind::Absent) fail("set attributes of", path, ERROR_FILE_NOT_FOUND);
  Handle handle = root_.reopen(entry, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, path);
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) fail("set attributes of", path);
  DWORD attributes = basic.FileAttributes;
  attributes = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  basic = FILE_BASIC_INFO{};  // times of zero stay as they are
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(handle.get(), FileBasicInfo, &basic, sizeof basic)) fail("set attributes of", path);
}

// Not every file system flushes a folder on request (FAT refuses, NTFS journals names itself); a
// refusal of the request as such is no failure of the transaction, anything else is.
static bool flushUnsupported(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_ACCESS_DENIED;
}

void Win32FileSystem::flushFolder(const std::string& folder) {
  Entry entry = findAs(folder, EntryKind::Folder, "flush folder");
  Handle handle(ReOpenFile(entry.handle.get(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
  if (!handle.valid()) {
    if (flushUnsupported(GetLastError())) return;
    fail("flush folder", folder);
  }
  if (!FlushFileBuffers(handle.get()) && !flushUnsupported(GetLastError())) fail("flush folder", folder);
}

uint64_t Win32FileSystem::freeSpace() {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(volumePath_.c_str(), &available, nullptr, nullptr)) fail("query free space of", "");
  return available.QuadPart;
}

std::unique_ptr<vxapply::FolderLock> Win32FileSystem::lockForUpdate() {
  Entry top = root_.find("");
  std::wstring name = *utf8ToWide(vxapply::kLockFile);
  constexpr ACCESS_MASK access = GENERIC_READ | DELETE;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Create, else open what is there: never "open if", which on Wine would create the target of
    // a dangling link planted under the name.
    Handle handle;
    LONG status = root_.openIn(top, name, access, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, &handle);
    if (win32Error(status) == ERROR_ALREADY_EXISTS || win32Error(status) == ERROR_FILE_EXISTS)
      status = root_.openIn(top, name, access, 0, FILE_OPEN, FILE_NON_DIRECTORY_FILE, &handle);
    DWORD error = status < 0 ? win32Error(status) : ERROR_SUCCESS;
    // Held by another run: opened without sharing, or already marked for deletion by it.
    if (error == ERROR_SHARING_VIOLATION || status == kDeletePending) return nullptr;
    if (status == kNoSuchFile) foreign("lock", vxapply::kLockFile);
    if (error == ERROR_FILE_NOT_FOUND) continue;  // released between the two opens
    if (error != ERROR_SUCCESS) fail("lock", vxapply::kLockFile, error);
    Entry lock = root_.check(std::move(handle), top, name);
    if (lock.kind != EntryKind::File) foreign("lock", vxapply::kLockFile);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    // A read-only file planted under the name stays after the run; it is not ours to remove.
    SetFileInformationByHandle(lock.handle.get(), FileDispositionInfo, &disposition, sizeof disposition);
    return std::make_unique<Win32FolderLock>(std::move(lock.handle));
  }
  fail("lock", vxapply::kLockFile, ERROR_FILE_NOT_FOUND);
}

}  // namespace vxwinio
