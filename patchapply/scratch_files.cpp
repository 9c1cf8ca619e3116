#include "patchapply/scratch_files.h"

#include <algorithm>
#include <vector>

namespace vxapply {

// Written through a buffer (the decoder may hand out small pieces and the file systems write
// straight to the handle), then closed and opened again for reading when the first read comes.
class FileBackedScratch : public vxcodec::ScratchFile {
 public:
  static constexpr size_t kBuffer = 64 << 10;

  FileBackedScratch(ScratchFiles& owner, std::string path)
      : owner_(owner), path_(std::move(path)), writer_(owner.fs_.createNew(path_)) {
    buffer_.reserve(kBuffer);
  }
  ~FileBackedScratch() override {
    reader_.reset();
    writer_.reset();
    owner_.give(size_);
    try {
      owner_.fs_.removeFile(path_);
    } catch (...) {
      // Left for the tidying of the folder it is in; a destructor must not throw.
    }
  }

  void write(const uint8_t* data, size_t n) override {
    if (!writer_) throw std::logic_error("a scratch file was written after it was read");
    owner_.take(n);
    size_ += n;
    if (buffer_.size() + n > kBuffer) drain();
    if (n >= kBuffer) {
      writer_->write(data, n);
      return;
    }
    buffer_.insert(buffer_.end(), data, data + n);
  }
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (!reader_) {
      drain();
      writer_->close();
      writer_.reset();
      std::vector<uint8_t>().swap(buffer_);
      reader_ = owner_.fs_.openRead(path_);
    }
    reader_->readAt(offset, out, n);
  }

 private:
  void drain() {
    if (buffer_.empty()) return;
    writer_->write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  ScratchFiles& owner_;
  std::string path_;
  std::unique_ptr<WritableFile> writer_;
  std::unique_ptr<ReadableFile> reader_;
  std::vector<uint8_t> buffer_;
  uint64_t size_ = 0;
};

ScratchFiles::ScratchFiles(FileSystem& fs, std::function<std::string(size_t)> pathOf, uint64_t limit)
    : fs_(fs), pathOf_(std::move(pathOf)), limit_(limit) {}

std::unique_ptr<vxcodec::ScratchFile> ScratchFiles::create() {
  return std::make_unique<FileBackedScratch>(*this, pathOf_(made_++));
}

void ScratchFiles::take(uint64_t n) {
  if (n > limit_ - held_)
    throw vxcodec::DecodeError("the delta needs more scratch space than the patch declares (" + std::to_string(limit_) +
                               " bytes)");
  held_ += n;
  peak_ = std::max(peak_, held_);
}

}  // namespace vxapply
