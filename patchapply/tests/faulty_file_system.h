// A FileSystem in front of a real one that counts every operation, its files' reads and writes
// included, and at a chosen one either fails once as the disk would (FsError) or "loses power":
// that call and every later one throw PowerLost, which the applier does not catch, so the test
// can abandon everything mid-flight and look at what a crash would leave.
#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "patchapply/file_system.h"

namespace vxapply::testing {

struct PowerLost {};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // Operation numbers count from 1.
  void failAt(uint64_t operation, FsFailure failure) {
    failAt_ = operation;
    failure_ = failure;
  }
  void losePowerAt(uint64_t operation) { powerAt_ = operation; }
  void reportFreeSpace(uint64_t bytes) { freeSpace_ = bytes; }
  // Flushes are still counted (and can fail) but not passed on: the crash model here decides what
  // survives, and a long loop of runs need not wait for the disk.
  void keepFlushesToItself() { forwardFlushes_ = false; }
  bool forwardsFlushes() const { return forwardFlushes_; }
  uint64_t operations() const { return count_; }
  // "move game.exe", one per operation so far, to find the number of a kind of operation.
  const std::vector<std::string>& log() const { return log_; }
  bool failed() const { return failed_; }

  // Called by every operation, and by the wrapped files.
  void tick(const char* operation, const std::string& path);
  // Files made through this object whose last writes were never flushed, where they are now, and
  // how much of each a crash is sure to keep. A test cuts them there to play the worst crash.
  std::map<std::string, uint64_t> unflushedFiles() const;
  void noteWritten(const std::string& path, uint64_t size, bool flushed);

  NodeInfo stat(const std::string& path) override;
  std::vector<std::string> list(const std::string& folder) override;
  std::unique_ptr<ReadableFile> openRead(const std::string& path) override;
  std::unique_ptr<WritableFile> createNew(const std::string& path) override;
  void move(const std::string& from, const std::string& to) override;
  void removeFile(const std::string& path) override;
  void makeFolder(const std::string& path) override;
  void removeFolder(const std::string& path) override;
  void setReadOnly(const std::string& path, bool readOnly) override;
  void flushFolder(const std::string& folder) override;
  uint64_t freeSpace() override;
  std::unique_ptr<FolderLock> lockForUpdate() override;

 private:
  FileSystem& inner_;
  uint64_t count_ = 0;
  std::vector<std::string> log_;
  struct Written {
    uint64_t size = 0;
    uint64_t durable = 0;
  };
  std::map<std::string, Written> written_;  // by current path
  uint64_t failAt_ = 0;
  FsFailure failure_ = FsFailure::Other;
  bool failed_ = false;
  uint64_t powerAt_ = std::numeric_limits<uint64_t>::max();
  std::optional<uint64_t> freeSpace_;
  bool forwardFlushes_ = true;
};

}  // namespace vxapply::testing
