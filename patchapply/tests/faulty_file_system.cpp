/*
 * Wraps another file system so that a test can break a run at a chosen operation. Each operation,
 * on the file system or on a file opened through it, first passes tick(), which numbers and logs
 * it and may throw; only then does it reach the inner one, so a failed operation has no effect
 * there. Alongside, written_ records per path how much was written and how much of that was
 * flushed.
 */
#include "faulty_file_system.h"

namespace vxapply::testing {
namespace {

// Holds a reference to the file system, which must outlive the files it opens. Asking for the size
// is not counted as an operation.
class FaultyReadable : public ReadableFile {
 public:
  FaultyReadable(FaultyFileSystem& fs, std::unique_ptr<ReadableFile> inner, std::string path)
      : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}
  uint64_t size() const override { return inner_->size(); }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    fs_.tick("read", path_);
    inner_->readAt(offset, out, n);
  }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<ReadableFile> inner_;
  std::string path_;
};

class FaultyWritable : public WritableFile {
 public:
  FaultyWritable(FaultyFileSystem& fs, std::unique_ptr<WritableFile> inner, std::string path)
      : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}
  void write(const uint8_t* data, size_t n) override {
    fs_.tick("write", path_);
    inner_->write(data, n);
    size_ += n;
    // Recorded under the name the file was created with, so a file should be moved only once its
    // writing is over.
    fs_.noteWritten(path_, size_, false);
  }
  void flush() override {
    fs_.tick("flush", path_);
    if (fs_.forwardsFlushes()) inner_->flush();
    // Counts as flushed in the records even when the real flush is left out.
    fs_.noteWritten(path_, size_, true);
  }
  void close() override {
    fs_.tick("close", path_);
    inner_->close();
  }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<WritableFile> inner_;
  std::string path_;
  uint64_t size_ = 0;
};

}  // namespace

void FaultyFileSystem::noteWritten(const std::string& path, uint64_t size, bool flushed) {
  Written& w = written_[path];
  w.size = size;
  // Writing 100 bytes, flushing and writing 50 more gives size 150 and durable 100, and
  // unflushedFiles() then reports 100.
  if (flushed) w.durable = size;
}

std::map<std::string, uint64_t> FaultyFileSystem::unflushedFiles() const {
  std::map<std::string, uint64_t> files;
  for (const auto& [path, w] : written_)
    if (w.durable < w.size) files[path] = w.durable;
  return files;
}

void FaultyFileSystem::tick(const char* operation, const std::string& path) {
  ++count_;
  log_.push_back(std::string(operation) + " " + path);
  // Lost power stays lost: with powerAt_ 5, operations 1 to 4 go through and each later one
  // throws, cleanup included. An injected failure hits only the operation whose number equals
  // failAt_, and the next ones work again.
  if (count_ >= powerAt_) throw PowerLost{};
  if (count_ == failAt_) {
    failed_ = true;
    throw FsError(failure_, operation, path, "injected");
  }
}

NodeInfo FaultyFileSystem::stat(const std::string& path) {
  tick("inspect", path);
  return inner_.stat(path);
}
std::vector<std::string> FaultyFileSystem::list(const std::string& folder) {
  tick("list", folder);
  return inner_.list(folder);
}
std::unique_ptr<ReadableFile> FaultyFileSystem::openRead(const std::string& path) {
  tick("open", path);
  return std::make_unique<FaultyReadable>(*this, inner_.openRead(path), path);
}
std::unique_ptr<WritableFile> FaultyFileSystem::createNew(const std::string& path) {
  tick("create", path);
  // A new file starts a new record, whatever an earlier file of that name left behind.
  written_[path] = Written{};
  return std::make_unique<FaultyWritable>(*this, inner_.createNew(path), path);
}
void FaultyFileSystem::move(const std::string& from, const std::string& to) {
  tick("move", from);
  inner_.move(from, to);
  // The record follows the file to its new name, so bytes not flushed before the move still show
  // up. A file not created through this object has no record to move.
  auto it = written_.find(from);
  if (it != written_.end()) {
    Written w = it->second;
    written_.erase(it);
    written_[to] = w;
  }
}
void FaultyFileSystem::removeFile(const std::string& path) {
  tick("remove", path);
  inner_.removeFile(path);
  written_.erase(path);
}
void FaultyFileSystem::makeFolder(const std::string& path) {
  tick("make folder", path);
  inner_.makeFolder(path);
}
void FaultyFileSystem::removeFolder(const std::string& path) {
  tick("remove folder", path);
  inner_.removeFolder(path);
}
void FaultyFileSystem::setReadOnly(const std::string& path, bool readOnly) {
  tick("set attributes of", path);
  inner_.setReadOnly(path, readOnly);
}
void FaultyFileSystem::flushFolder(const std::string& folder) {
  tick("flush folder", folder);
  // Counted and logged even when not passed on, so operation numbers do not depend on the setting.
  // The records cover file contents only, and a folder flush leaves them alone.
  if (forwardFlushes_) inner_.flushFolder(folder);
}
uint64_t FaultyFileSystem::freeSpace() {
  tick("query free space", "");
  // A set figure, even zero, hides the real one.
  return freeSpace_ ? *freeSpace_ : inner_.freeSpace();
}

std::unique_ptr<FolderLock> FaultyFileSystem::lockForUpdate() {
  tick("lock", "");
  // The lock is handed out unwrapped, so releasing it is not an operation that can fail here.
  return inner_.lockForUpdate();
}

}  // namespace vxapply::testing
