#include "patchapply/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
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
    case ENOENT: case ENOTDIR: return FsFailure::NotFound;
    case EEXIST: return FsFailure::AlreadyExists;
    case EACCES: case EPERM: case EROFS: return FsFailure::AccessDenied;
    case EBUSY: case ETXTBSY: return FsFailure::InUse;
    case ENOSPC: case EDQUOT: return FsFailure::DiskFull;
    case ENOTEMPTY: return FsFailure::NotEmpty;
    default: return FsFailure::Other;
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
  int get() const { return fd_; }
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

}  // namespace

PosixFileSystem::PosixFileSystem(std::string root) : root_(std::move(root)) {}

std::string PosixFileSystem::full(const std::string& path) const {
  return path.empty() ? root_ : root_ + "/" + path;
}

NodeInfo PosixFileSystem::stat(const std::string& path) {
  struct ::stat st;
  NodeInfo info;
  if (::stat(full(path).c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return info;
    fail("inspect", path);
  }
  if (S_ISDIR(st.st_mode)) {
    info.type = NodeType::Folder;
  } else {
    info.type = NodeType::File;
    info.size = static_cast<uint64_t>(st.st_size);
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
  }
  return info;
}

std::vector<std::string> PosixFileSystem::list(const std::string& folder) {
  DIR* dir = ::opendir(full(folder).c_str());
  if (!dir) fail("list", folder);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) fail("list", folder, error);
  return names;
}

std::unique_ptr<ReadableFile> PosixFileSystem::openRead(const std::string& path) {
  int fd = ::open(full(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open", path);
  struct ::stat st;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    fail("open", path, error);
  }
  return std::make_unique<PosixReadable>(fd, static_cast<uint64_t>(st.st_size), path);
}

std::unique_ptr<WritableFile> PosixFileSystem::createNew(const std::string& path) {
  int fd = ::open(full(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail("create", path);
  return std::make_unique<PosixWritable>(fd, path);
}

void PosixFileSystem::move(const std::string& from, const std::string& to) {
  std::string source = full(from), target = full(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) fail("move", from);
  // A file system without the no-replace flag: check first, the folder is ours alone meanwhile.
  if (stat(to).type != NodeType::Absent) fail("move", from, EEXIST);
  if (::rename(source.c_str(), target.c_str()) != 0) fail("move", from);
}

void PosixFileSystem::removeFile(const std::string& path) {
  if (stat(path).readOnly) fail("remove", path, EACCES);
  if (::unlink(full(path).c_str()) != 0) fail("remove", path);
}

void PosixFileSystem::makeFolder(const std::string& path) {
  if (::mkdir(full(path).c_str(), 0777) != 0) fail("make folder", path);
}

void PosixFileSystem::removeFolder(const std::string& path) {
  if (::rmdir(full(path).c_str()) != 0) fail("remove folder", path, errno == EEXIST ? ENOTEMPTY : errno);
}

void PosixFileSystem::setReadOnly(const std::string& path, bool readOnly) {
  struct ::stat st;
  std::string name = full(path);
  if (::stat(name.c_str(), &st) != 0) fail("set attributes of", path);
  mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
  if (::chmod(name.c_str(), mode & 07777) != 0) fail("set attributes of", path);
}

void PosixFileSystem::flushFolder(const std::string& folder) {
  Descriptor fd(::open(full(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) fail("flush folder", folder);
  if (::fsync(fd.get()) != 0) fail("flush folder", folder);
}

uint64_t PosixFileSystem::freeSpace() {
  struct ::statvfs vfs;
  if (::statvfs(root_.c_str(), &vfs) != 0) fail("query free space of", "");
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace vxapply
