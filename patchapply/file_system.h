// Everything the applier does to a game folder goes through this interface, so one transaction
// logic runs over POSIX calls natively and over the wide Win32 calls in the engine, and tests can
// put a wrapper in between that fails or "loses power" at any chosen call.
//
// A FileSystem is rooted at one folder (the game folder). Paths are relative to it: UTF-8, '/'
// between components, "" for the root itself. Every operation throws FsError when it fails.
//
// The folder is untrusted (ordinary users may write to it, the applier may run elevated): the
// root is resolved once, when the object is made, and may itself be a link; below it, no operation
// ever follows a link, junction, mount point or other reparse point, nor opens anything that is
// not a regular file or a folder. Such an entry at a path or on the way to it is "foreign": stat
// reports it as Other and every other operation fails with FsFailure::Foreign, having read,
// written, moved or removed nothing through it.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/delta.h"

namespace vxapply {

enum class FsFailure {
  NotFound,
  AlreadyExists,
  AccessDenied,  // permissions, a read-only file or medium
  InUse,         // open elsewhere without sharing (Windows), so it cannot be moved or removed
  DiskFull,
  NotEmpty,  // removing a folder that still holds something
  Foreign,   // a link, reparse point or special file is at the path or on the way to it
  Other,
};

const char* fsFailureName(FsFailure failure);

class FsError : public std::runtime_error {
 public:
  FsError(FsFailure failure, const std::string& operation, const std::string& path, const std::string& detail = {});
  FsFailure failure() const { return failure_; }
  const std::string& path() const { return path_; }

 private:
  FsFailure failure_;
  std::string path_;
};

enum class NodeType {
  Absent,
  File,    // a regular file
  Folder,  // a plain folder
  Other,   // a link, junction or reparse point, a FIFO, device or socket: never followed or opened
};

struct NodeInfo {
  NodeType type = NodeType::Absent;
  uint64_t size = 0;      // files only
  bool readOnly = false;  // the Windows attribute; natively: the owner may not write
  // Files only: changes whenever the content is written; compared for equality only, and only
  // with stamps from the same FileSystem. Natively the status change time in nanoseconds (a
  // writer cannot set it back), on Windows the change or last-write time in 100 ns units.
  uint64_t stamp = 0;
};

// The name a platform may give the file behind its update lock, in the root. Patches may not use
// it and the transaction never touches it.
extern const char* const kLockFile;

// Held for a whole run; the lock ends when this object goes (or the process ends).
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

// Reads by offset; readAt delivers exactly n bytes or throws, as the codec expects.
class ReadableFile : public vxcodec::ByteSource {};

class WritableFile : public vxcodec::OutputStream {
 public:
  // Writes everything so far through to the medium; it survives a crash once this returns.
  virtual void flush() = 0;
  // Closes and reports any late error. The destructor closes too, silently.
  virtual void close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Never throws for a missing path: the type is then Absent, also below a file. A foreign entry
  // at the path or on the way to it gives Other.
  virtual NodeInfo stat(const std::string& path) = 0;
  // Names (not paths) of everything directly inside a plain folder, in no particular order.
  virtual std::vector<std::string> list(const std::string& folder) = 0;

  // Regular files only: the type is checked without blocking (a FIFO must not hang the run) and
  // without following a link before the file is opened; anything else fails with Foreign.
  virtual std::unique_ptr<ReadableFile> openRead(const std::string& path) = 0;
  // Creates a file that must not exist yet (AlreadyExists otherwise), open for writing.
  virtual std::unique_ptr<WritableFile> createNew(const std::string& path) = 0;

  // Renames a file or folder within the root's volume. Never replaces: AlreadyExists if `to` is taken.
  // A foreign entry at `from` itself is moved as the entry (the link, not what it points to), so a
  // planted work folder can be set aside; on the way to either path it fails with Foreign.
  virtual void move(const std::string& from, const std::string& to) = 0;
  // Fails with AccessDenied on a read-only file, as Windows does; clear the attribute first.
  virtual void removeFile(const std::string& path) = 0;
  virtual void makeFolder(const std::string& path) = 0;
  // Only an empty folder (NotEmpty otherwise).
  virtual void removeFolder(const std::string& path) = 0;
  virtual void setReadOnly(const std::string& path, bool readOnly) = 0;
  // Makes the names created, moved or removed in this folder survive a crash.
  virtual void flushFolder(const std::string& folder) = 0;

  // Bytes a new file in the root may still take.
  virtual uint64_t freeSpace() = 0;

  // Whether openRead may be called, and the files it opens read, on several threads at once (each
  // file on one thread). A wrapper that counts or fails calls says no, so their order stays fixed.
  virtual bool readsInParallel() const { return false; }

  // Takes the folder's update lock without waiting: exclusive between processes and between
  // FileSystem objects of one process, released with the object. Null when another holder has
  // it. Natively flock on the root; on Windows a kLockFile opened without sharing (never through
  // a link) or an equivalent. It must not put anything into the folder that outlives a clean run.
  virtual std::unique_ptr<FolderLock> lockForUpdate() = 0;
};

// "a/b" + "c" -> "a/b/c"; "" + "c" -> "c".
std::string joinPath(const std::string& folder, const std::string& name);
// "a/b/c" -> "a/b"; "c" -> "".
std::string parentPath(const std::string& path);

}  // namespace vxapply
