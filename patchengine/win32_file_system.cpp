#include "patchengine/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "patchengine/code_page_text.h"

namespace vxengine {

using vxapply::FsError;
using vxapply::FsFailure;
using vxapply::NodeInfo;
using vxapply::NodeType;

namespace {

// Sorts Windows errors into the kinds a caller can tell apart; a code not listed becomes Other,
// and its number survives in the text that fail() adds.
FsFailure failureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: return FsFailure::NotFound;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return FsFailure::AlreadyExists;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: return FsFailure::AccessDenied;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_USER_MAPPED_FILE:
      return FsFailure::InUse;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return FsFailure::DiskFull;
    case ERROR_DIR_NOT_EMPTY: return FsFailure::NotEmpty;
    default: return FsFailure::Other;
  }
}

// The default argument is evaluated at the call, so it picks up the last error of the API call
// just made. Where another call comes between, as FindClose does in list(), the caller must save
// the code and pass it in.
[[noreturn]] void fail(const char* operation, const std::string& path, DWORD error = GetLastError()) {
  throw FsError(failureOf(error), operation, path, "Windows error " + std::to_string(error));
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { release(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes at most once: the handle is marked invalid afterwards, so the destructor or a second
  // release does nothing and reports success. The result matters to Win32Writable::close; the
  // destructor drops it.
  bool release() {
    bool ok = !valid() || CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

// ReadFile and WriteFile take 32-bit counts; stay well below.
constexpr size_t kLargestTransfer = size_t(1) << 30;

// The decoder reads the old content in small pieces, mostly one after another. Under Wine every
// ReadFile costs round trips to the server, so small reads are served from one window of the file
// read in a single call; large ones go straight to the file.
class Win32Readable : public vxapply::ReadableFile {
 public:
  // Takes the handle over, also when it throws.
  Win32Readable(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {
    LARGE_INTEGER size;
    // If this throws, the destructor of Win32Readable does not run, but handle_ is already a
    // complete member and closes the file.
    if (!GetFileSizeEx(handle_.get(), &size)) fail("open", path_);
    size_ = static_cast<uint64_t>(size.QuadPart);
  }
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    // A read of a whole window or more gains nothing from the extra copy, so it bypasses the
    // window and leaves its content in place for later small reads.
    if (n >= kWindowSize) {
      readFromFile(offset, out, n);
      return;
    }
    while (n > 0) {
      // The empty window at the start also fails this test, so the first small read fills it. A
      // read may cross a window's end: with the window at 0 to 262143, 100 bytes at 262100 take 44
      // from it, then a refill at 262144 gives the other 56.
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
    // Without this check the subtraction below would wrap around for an offset past the end, and
    // at the exact end an empty window would keep readAt looping forever.
    if (offset >= size_) throw FsError(FsFailure::Other, "read", path_, "file ends early");
    window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - offset)));
    readFromFile(offset, window_.data(), window_.size());
    windowStart_ = offset;
  }
  void readFromFile(uint64_t offset, uint8_t* out, size_t n) {
    while (n > 0) {
      DWORD chunk = static_cast<DWORD>(std::min(n, kLargestTransfer));
      // The position travels with each read, split into two 32-bit halves, so no seek is needed:
      // offset 0x100000005 gives Offset 5 and OffsetHigh 1.
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      if (!ReadFile(handle_.get(), out, chunk, &got, &at)) fail("read", path_);
      // No progress means the file is shorter than the caller expects; going on would loop without
      // end.
      if (got == 0) throw FsError(FsFailure::Other, "read", path_, "file ends early");
      out += got;
      n -= got;
      offset += got;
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
  Win32Writable(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void write(const uint8_t* data, size_t n) override {
    while (n > 0) {
      // One call may take only part of the data, so the loop advances by what was really written.
      // 2.5 GiB needs at least three calls: 1, 1 and 0.5 GiB.
      DWORD chunk = static_cast<DWORD>(std::min(n, kLargestTransfer));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), data, chunk, &written, nullptr)) fail("write", path_);
      // A call that succeeds but writes nothing sets no error of its own, so it is reported as a
      // full disk instead of being retried forever.
      if (written == 0) fail("write", path_, ERROR_DISK_FULL);
      data += written;
      n -= written;
    }
  }
  void flush() override {
    if (!FlushFileBuffers(handle_.get())) fail("flush", path_);
  }
  void close() override {
    // A close error is thrown here, whereas the destructor would swallow it; callers that need to
    // know must call close() themselves.
    if (!handle_.release()) fail("close", path_);
  }

 private:
  Handle handle_;
  std::string path_;
};

std::wstring withoutTrailingSeparator(std::wstring path) {
  // "C:\" stays as it is: without its backslash it would name the drive's current folder.
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

Win32FileSystem::Win32FileSystem(const std::wstring& root) {
  // Asked with no buffer, the call returns the size including the terminating null; with a buffer
  // that is large enough it returns the length without it. "C:\Games" gives 9, then 8, so a second
  // result of n or more means the path did not fit.
  DWORD n = GetFullPathNameW(root.c_str(), 0, nullptr, nullptr);
  std::wstring normal(n, L'\0');
  if (n == 0 || GetFullPathNameW(root.c_str(), n, normal.data(), nullptr) >= n)
    fail("resolve", wideToUtf8(root));
  normal.resize(wcslen(normal.c_str()));
  normal = withoutTrailingSeparator(normal);
  if (normal.rfind(L"\\\\?\\", 0) == 0)
    root_ = normal;
  else if (normal.rfind(L"\\\\", 0) == 0)
    root_ = L"\\\\?\\UNC\\" + normal.substr(2);
  else
    root_ = L"\\\\?\\" + normal;
}

std::wstring Win32FileSystem::full(const std::string& path) const {
  if (path.empty()) return root_;
  auto wide = utf8ToWide(path);
  if (!wide) throw FsError(FsFailure::Other, "name", path, "not UTF-8");
  std::replace(wide->begin(), wide->end(), L'/', L'\\');
  return root_.back() == L'\\' ? root_ + *wide : root_ + L"\\" + *wide;
}

NodeInfo Win32FileSystem::stat(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  NodeInfo info;
  if (!GetFileAttributesExW(full(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    // A missing path is an ordinary answer, returned as an untouched NodeInfo; other errors throw.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return info;
    fail("inspect", path, error);
  }
  // Tested before the folder bit because a link to a folder carries both attributes. It must not
  // pass for a real folder that can be walked into.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info.type = NodeType::Other;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.type = NodeType::Folder;
  } else {
    info.type = NodeType::File;
    info.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The last write time as one 64-bit number, in FILETIME's units of 100 nanoseconds.
    info.stamp = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  }
  return info;
}

std::vector<std::string> Win32FileSystem::list(const std::string& folder) {
  WIN32_FIND_DATAW found;
  std::wstring pattern = full(folder) + L"\\*";
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // The root of a drive has no "." or "..", so an empty one finds nothing at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    fail("list", folder);
  }
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(wideToUtf8(name));
  } while (FindNextFileW(search, &found));
  // Saved before FindClose, which may change the last error. Only ERROR_NO_MORE_FILES means the
  // listing is complete; anything else throws, so a partial list is never returned. The names come
  // in the file system's order, unsorted.
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) fail("list", folder, error);
  return names;
}

std::unique_ptr<vxapply::ReadableFile> Win32FileSystem::openRead(const std::string& path) {
  // Sharing reads only: nobody may change an old file while the delta reads from it.
  HANDLE handle = CreateFileW(full(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail("open", path);
  return std::make_unique<Win32Readable>(handle, path);
}

std::unique_ptr<vxapply::WritableFile> Win32FileSystem::createNew(const std::string& path) {
  // CREATE_NEW makes an existing name fail as AlreadyExists, and share mode 0 keeps others from
  // opening the file until it is closed.
  HANDLE handle = CreateFileW(full(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail("create", path);
  return std::make_unique<Win32Writable>(handle, path);
}

// Write-through makes the call wait until the move has reached the disk. Copying is not allowed
// either, so a file cannot move to another volume. An error names the source path even when the
// target is the cause.
void Win32FileSystem::move(const std::string& from, const std::string& to) {
  // No MOVEFILE_REPLACE_EXISTING: a taken name is an error, the transaction never overwrites.
  if (!MoveFileExW(full(from).c_str(), full(to).c_str(), MOVEFILE_WRITE_THROUGH)) fail("move", from);
}

void Win32FileSystem::removeFile(const std::string& path) {
  // Windows refuses to delete a read-only file, which surfaces as AccessDenied; setReadOnly(path,
  // false) has to come first.
  if (!DeleteFileW(full(path).c_str())) fail("remove", path);
}

void Win32FileSystem::makeFolder(const std::string& path) {
  if (!CreateDirectoryW(full(path).c_str(), nullptr)) fail("make folder", path);
}

void Win32FileSystem::removeFolder(const std::string& path) {
  if (!RemoveDirectoryW(full(path).c_str())) fail("remove folder", path);
}

void Win32FileSystem::setReadOnly(const std::string& path, bool readOnly) {
  std::wstring name = full(path);
  // The current attributes are read first so that only the read-only bit changes and others, such
  // as hidden, survive.
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) fail("set attributes of", path);
  attributes = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // A file whose sole attribute was read-only ends up with 0 here; FILE_ATTRIBUTE_NORMAL is the
  // value that stands for no attributes.
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesW(name.c_str(), attributes)) fail("set attributes of", path);
}

// Not every file system flushes a folder on request (FAT refuses, NTFS journals names itself); a
// refusal of the request as such is no failure of the transaction, anything else is.
static bool flushUnsupported(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_ACCESS_DENIED;
}

void Win32FileSystem::flushFolder(const std::string& folder) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and FlushFileBuffers needs
  // write access. Sharing everything lets the flush work beside other open handles that allow it.
  Handle handle(CreateFileW(full(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // The refusal may come at the open or at the flush itself, so both places check for it.
  if (!handle.valid()) {
    if (flushUnsupported(GetLastError())) return;
    fail("flush folder", folder);
  }
  if (!FlushFileBuffers(handle.get()) && !flushUnsupported(GetLastError())) fail("flush folder", folder);
}

uint64_t Win32FileSystem::freeSpace() {
  ULARGE_INTEGER available;
  // Asks for the bytes available to the calling user, which a quota can make smaller than the free
  // space of the disk.
  if (!GetDiskFreeSpaceExW((root_ + L"\\").c_str(), &available, nullptr, nullptr))
    fail("query free space of", "");
  return available.QuadPart;
}

namespace {
// Holding the handle is the lock: destroying this object closes it, which lets others in and
// deletes the file.
class Win32Lock : public vxapply::FolderLock {
 public:
  explicit Win32Lock(HANDLE handle) : handle_(handle) {}

 private:
  Handle handle_;
};
}  // namespace

// Returns null when another opener holds the lock, and throws for any other failure. OPEN_ALWAYS
// accepts a lock file that already exists, so its presence alone does not block an update; only an
// open handle does. With FILE_FLAG_OPEN_REPARSE_POINT a link under that name is opened, and
// deleted, itself and not its target.
std::unique_ptr<vxapply::FolderLock> Win32FileSystem::lockForUpdate() {
  // No sharing at all: a second opener gets a sharing violation; deleted when the last handle goes.
  HANDLE handle = CreateFileW(full(vxapply::kLockFile).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return nullptr;
    fail("lock", vxapply::kLockFile);
  }
  return std::make_unique<Win32Lock>(handle);
}

}  // namespace vxengine
