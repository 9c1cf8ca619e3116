// Receives a new file from the decoder on its way into the work folder: writes it in large pieces,
// hashes it beside the decoder, refuses anything beyond the expected size (a wrong result would otherwise
// fill the disk) and reports progress in steps of 1/256 of the file. The hash it checks may be
// short: what proves the file is its blob's output hash (stage_blob.h).
#pragma once
#include <vector>

#include "patchapply/apply_observer.h"
#include "patchapply/concurrent_sha256.h"
#include "patchapply/file_system.h"
#include "patchformat/hash256.h"

namespace vxapply {

// Thrown when a new file is not what the patch says it is.
struct WrongContent : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown when an observer call answered Stop.
struct StopRequested {};

inline void proceedOrStop(Answer answer) {
  if (answer == Answer::Stop) throw StopRequested{};
}

class StagedWriter : public vxcodec::OutputStream {
 public:
  StagedWriter(WritableFile& file, const std::string& path, uint64_t expectedSize, const vxpatch::Hash256& expectedHash,
               uint8_t hashBytes, ApplyObserver& observer);
  void write(const uint8_t* data, size_t n) override;
  // Writes out the rest, checks size and hash, reports completion. Throws WrongContent.
  void finish();

 private:
  void drain();
  void report();
  WritableFile& file_;
  std::string path_;
  uint64_t expectedSize_;
  vxpatch::Hash256 expectedHash_;
  uint8_t hashBytes_;
  ApplyObserver& observer_;
  ConcurrentSha256 sha_;
  std::vector<uint8_t> buffer_;
  uint64_t received_ = 0;
  unsigned reportedSteps_ = 0;  // of 256
};

}  // namespace vxapply
