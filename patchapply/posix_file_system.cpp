#include "patchapply/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vxapply {
namespace {

FsFailure failureOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FsFailure::NotFound;
    case EEXIST:
      return FsFailure::AlreadyExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return FsFailure::AccessDenied;
    case EBUSY:
    case ETXTBSY:
      return FsFailure::InUse;
    case ENOSPC:
    case EDQUOT:
      return FsFailure::DiskFull;
    case ENOTEMPTY:
      return FsFailure::NotEmpty;
    case ELOOP:
      return FsFailure::Foreign;
    default:
      return FsFailure::Other;
  }
}

[[noreturn]] void fail(const char* operation, const std::string& path, int error = errno) {
  throw FsError(failureOf(error), operation, path, std::strerror(error));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { release(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.take()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    release();
    fd_ = other.take();
    return *this;
  }
  int get() const { return fd_; }
  int take() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  int release() {
    int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

class PosixReadable : public ReadableFile {
 public:
  PosixReadable(int fd, uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    while (n > 0) {
      ssize_t got = ::pread(fd_.get(), out, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail("read", path_);
      if (got == 0) throw FsError(FsFailure::Other, "read", path_, "file ends early");
      out += got;
      n -= static_cast<size_t>(got);
      offset += static_cast<uint64_t>(got);
    }
  }

 private:
  Descriptor fd_;
  uint64_t size_;
  std::string path_;
};

class PosixWritable : public WritableFile {
 public:
  PosixWritable(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void write(const uint8_t* data, size_t n) override {
    while (n > 0) {
      ssize_t put = ::write(fd_.get(), data, n);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) fail("write", path_);
      data += put;
      n -= static_cast<size_t>(put);
    }
  }
  void flush() override {
    if (::fsync(fd_.get()) != 0) fail("flush", path_);
  }
  void close() override {
    if (fd_.release() != 0) fail("close", path_);
  }

 private:
  Descriptor fd_;
  std::string path_;
};

class PosixLock : public FolderLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}

 private:
  Descriptor fd_;  // closing it releases the flock
};

NodeInfo infoOf(const struct ::stat& st) {
  NodeInfo info;
  if (S_ISDIR(st.st_mode)) {
    info.type = NodeType::Folder;
  } else if (S_ISREG(st.st_mode)) {
    info.type = NodeType::File;
    info.size = static_cast<uint64_t>(st.st_size);
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
    info.stamp = uint64_t(st.st_ctim.tv_sec) * 1000000000u + uint64_t(st.st_ctim.tv_nsec);
  } else {
    info.type = NodeType::Other;
  }
  return info;
}

// Why a node of this mode is not of the type wanted (S_IFREG or S_IFDIR), as errno says it; 0 when
// it is. Links and special files are foreign to either.
int typeMismatch(mode_t mode, mode_t wanted) {
  if ((mode & S_IFMT) == wanted) return 0;
  return S_ISREG(mode) ? ENOTDIR : S_ISDIR(mode) ? EISDIR : ELOOP;
}

// Looks at `name` in `folder` without following it; fails as `operation` on `path` unless it is
// of the type wanted.
struct ::stat lookAt(int folder, const std::string& name, mode_t wanted, const char* operation,
                     const std::string& path) {
  struct ::stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) fail(operation, path);
  if (int error = typeMismatch(st.st_mode, wanted)) fail(operation, path, error);
  return st;
}

std::string lastName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A folder below the root, reached one component at a time without following anything.
struct PosixFileSystem::Walk {
  Descriptor folder{-1};
  int error = 0;  // why the walk stopped short: ENOENT, ENOTDIR (a file) or ELOOP (foreign)
};

PosixFileSystem::PosixFileSystem(std::string root) : root_(std::move(root)) {
  // The root itself may be a link: the player chose it. It is resolved here, once.
  rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) fail("open folder", root_);
}

PosixFileSystem::~PosixFileSystem() { ::close(rootFd_); }

// Opens `folder` as a directory, every component with O_NOFOLLOW | O_DIRECTORY relative to the
// one before. A failure is kept in the result, not thrown, so stat can tell its cases apart.
PosixFileSystem::Walk PosixFileSystem::walkTo(const std::string& folder) const {
  Walk walk;
  walk.folder = Descriptor(::dup(rootFd_));
  if (walk.folder.get() < 0) {
    walk.error = errno;
    return walk;
  }
  for (size_t at = 0; at < folder.size();) {
    size_t slash = folder.find('/', at);
    if (slash == std::string::npos) slash = folder.size();
    std::string name = folder.substr(at, slash - at);
    at = slash + 1;
    struct ::stat st;
    if (::fstatat(walk.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      walk.error = errno;
      break;
    }
    walk.error = typeMismatch(st.st_mode, S_IFDIR);
    if (walk.error != 0) break;
    int next = ::openat(walk.folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // Swapped for a link or a file since the look: still nothing is followed.
      walk.error = errno == ENOTDIR ? ELOOP : errno;
      break;
    }
    walk.folder = Descriptor(next);
  }
  if (walk.error != 0) walk.folder.release();
  return walk;
}

int PosixFileSystem::parentOf(const std::string& path, const char* operation) const {
  Walk walk = walkTo(parentPath(path));
  if (walk.error != 0) fail(operation, path, walk.error);
  return walk.folder.take();
}

NodeInfo PosixFileSystem::stat(const std::string& path) {
  struct ::stat st;
  if (path.empty()) {
    if (::fstat(rootFd_, &st) != 0) fail("inspect", path);
    return infoOf(st);
  }
  Walk walk = walkTo(parentPath(path));
  NodeInfo info;
  if (walk.error == ELOOP) info.type = NodeType::Other;
  if (walk.error == ENOENT || walk.error == ENOTDIR || walk.error == ELOOP) return info;
  if (walk.error != 0) fail("inspect", path, walk.error);
  if (::fstatat(walk.folder.get(), lastName(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return info;
    fail("inspect", path);
  }
  return infoOf(st);
}

std::vector<std::string> PosixFileSystem::list(const std::string& folder) {
  Walk walk = walkTo(folder);
  if (walk.error != 0) fail("list", folder, walk.error);
  DIR* listing = ::fdopendir(walk.folder.get());
  if (!listing) fail("list", folder);
  walk.folder.take();
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  int error = errno;
  ::closedir(listing);
  if (error != 0) fail("list", folder, error);
  return names;
}

int PosixFileSystem::openPlainFile(const std::string& path, const char* operation, int flags) const {
  Descriptor parent(parentOf(path, operation));
  std::string name = lastName(path);
  struct ::stat st = lookAt(parent.get(), name, S_IFREG, operation, path);
  // Non-blocking as well, in case a FIFO took the file's place since the look.
  int fd = ::openat(parent.get(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(operation, path);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISREG(st.st_mode) ? errno : ELOOP;
    ::close(fd);
    fail(operation, path, error);
  }
  return fd;
}

std::unique_ptr<ReadableFile> PosixFileSystem::openRead(const std::string& path) {
  Descriptor fd(openPlainFile(path, "open", O_RDONLY));
  struct ::stat st;
  if (::fstat(fd.get(), &st) != 0) fail("open", path);
  return std::make_unique<PosixReadable>(fd.take(), static_cast<uint64_t>(st.st_size), path);
}

std::unique_ptr<WritableFile> PosixFileSystem::createNew(const std::string& path) {
  Descriptor parent(parentOf(path, "create"));
  // O_EXCL never follows a link at the name; it fails with EEXIST instead.
  int fd = ::openat(parent.get(), lastName(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) fail("create", path);
  return std::make_unique<PosixWritable>(fd, path);
}

void PosixFileSystem::move(const std::string& from, const std::string& to) {
  Descriptor source(parentOf(from, "move")), target(parentOf(to, "move"));
  std::string a = lastName(from), b = lastName(to);
  if (::renameat2(source.get(), a.c_str(), target.get(), b.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) fail("move", from);
  // A file system without the no-replace flag: check first, the lock keeps the folder ours meanwhile.
  struct ::stat st;
  if (::fstatat(target.get(), b.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) fail("move", from, EEXIST);
  if (::renameat(source.get(), a.c_str(), target.get(), b.c_str()) != 0) fail("move", from);
}

void PosixFileSystem::removeFile(const std::string& path) {
  Descriptor parent(parentOf(path, "remove"));
  std::string name = lastName(path);
  const struct ::stat st = lookAt(parent.get(), name, S_IFREG, "remove", path);
  if ((st.st_mode & S_IWUSR) == 0) fail("remove", path, EACCES);
  if (::unlinkat(parent.get(), name.c_str(), 0) != 0) fail("remove", path);
}

void PosixFileSystem::makeFolder(const std::string& path) {
  Descriptor parent(parentOf(path, "make folder"));
  if (::mkdirat(parent.get(), lastName(path).c_str(), 0777) != 0) fail("make folder", path);
}

void PosixFileSystem::removeFolder(const std::string& path) {
  Descriptor parent(parentOf(path, "remove folder"));
  std::string name = lastName(path);
  lookAt(parent.get(), name, S_IFDIR, "remove folder", path);
  if (::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0)
    fail("remove folder", path, errno == EEXIST ? ENOTEMPTY : errno);
}

void PosixFileSystem::setReadOnly(const std::string& path, bool readOnly) {
  // Through a descriptor of the file itself: chmod by name would follow a link planted meanwhile.
  Descriptor fd(openPlainFile(path, "set attributes of", O_RDONLY));
  struct ::stat st;
  if (::fstat(fd.get(), &st) != 0) fail("set attributes of", path);
  mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
  if (::fchmod(fd.get(), mode & 07777) != 0) fail("set attributes of", path);
}

void PosixFileSystem::flushFolder(const std::string& folder) {
  Walk walk = walkTo(folder);
  if (walk.error != 0) fail("flush folder", folder, walk.error);
  if (::fsync(walk.folder.get()) != 0) fail("flush folder", folder);
}

uint64_t PosixFileSystem::freeSpace() {
  struct ::statvfs vfs;
  if (::fstatvfs(rootFd_, &vfs) != 0) fail("query free space of", "");
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::unique_ptr<FolderLock> PosixFileSystem::lockForUpdate() {
  // A description of its own, so two objects in one process exclude each other as two processes do.
  Descriptor fd(::openat(rootFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) fail("lock", "");
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return nullptr;
    fail("lock", "");
  }
  return std::make_unique<PosixLock>(fd.take());
}

}  // namespace vxapply
