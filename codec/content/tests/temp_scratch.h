// Scratch files in the temporary folder (POSIX), for the tests that count memory and for the
// benchmark's front end.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "codec/content/content_delta.h"

namespace vxcodec::test {

// Scratch files in the temporary folder, gone when closed.
class TempScratchFile : public ScratchFile {
 public:
  TempScratchFile() : f_(std::tmpfile()) {
    if (!f_) throw std::runtime_error("cannot create a scratch file");
  }
  ~TempScratchFile() override { std::fclose(f_); }
  void write(const uint8_t* p, size_t n) override {
    if (std::fwrite(p, 1, n, f_) != n) throw std::runtime_error("scratch write failed");
    size_ += n;
    dirty_ = true;
  }
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (dirty_ && std::fflush(f_) != 0) throw std::runtime_error("scratch write failed");
    dirty_ = false;
    while (n) {
      ssize_t got = pread(fileno(f_), out, n, static_cast<off_t>(offset));
      if (got <= 0) throw std::runtime_error("scratch read failed");
      out += got, n -= static_cast<size_t>(got), offset += static_cast<uint64_t>(got);
    }
  }

 private:
  FILE* f_;
  uint64_t size_ = 0;
  bool dirty_ = false;
};

struct TempScratch : ScratchSpace {
  std::unique_ptr<ScratchFile> create() override { return std::make_unique<TempScratchFile>(); }
};

}  // namespace vxcodec::test
