// The content decoder's scratch files (the old content's inflated form, written in order and then
// read at random), kept as files of a FileSystem so that a 32-bit process never holds them in
// memory. The applier keeps them in its work folder, where the tidying of every outcome (success,
// failure, rollback, an interrupted run found later) removes whatever is left; the builder keeps
// its own in the spool folder, to measure what a delta will need.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "codec/content/content_delta.h"
#include "patchapply/file_system.h"

namespace vxapply {

class ScratchFiles : public vxcodec::ScratchSpace {
 public:
  // File n is made at pathOf(n). At most `limit` bytes may be held in all scratch files at once:
  // a write beyond it throws DecodeError, so the disk a delta uses is what the patch declared.
  ScratchFiles(FileSystem& fs, std::function<std::string(size_t)> pathOf, uint64_t limit = UINT64_MAX);
  // Each file is removed when it goes; one that cannot be removed then is left for the caller's
  // tidying (its name is one of pathOf's).
  std::unique_ptr<vxcodec::ScratchFile> create() override;
  // The most bytes held at once so far.
  uint64_t peak() const { return peak_; }

 private:
  friend class FileBackedScratch;
  void take(uint64_t n);
  void give(uint64_t n) { held_ -= n; }
  FileSystem& fs_;
  std::function<std::string(size_t)> pathOf_;
  uint64_t limit_;
  size_t made_ = 0;
  uint64_t held_ = 0;
  uint64_t peak_ = 0;
};

}  // namespace vxapply
