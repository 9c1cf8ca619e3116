/*
 * Bytes are counted and hashed as they reach write(), gathered in a buffer that drain() empties
 * into the file, and judged as a whole in finish(), which must follow the last write and come
 * before the file is closed.
 */
#include "patchapply/staged_writer.h"

#include <cstring>

#include "patchformat/manifest.h"

namespace vxapply {
namespace {
constexpr size_t kBufferSize = 1 << 20;
constexpr unsigned kSteps = 256;
}  // namespace

StagedWriter::StagedWriter(WritableFile& file, const std::string& path, uint64_t expectedSize,
                           const vxpatch::Hash256& expectedHash, uint8_t hashBytes, ApplyObserver& observer)
    : file_(file),
      path_(path),
      expectedSize_(expectedSize),
      expectedHash_(expectedHash),
      hashBytes_(hashBytes),
      observer_(observer) {
  buffer_.reserve(kBufferSize);
}

void StagedWriter::write(const uint8_t* data, size_t n) {
  // Cannot wrap, since this check keeps received_ from ever passing expectedSize_.
  if (n > expectedSize_ - received_) throw WrongContent("the new " + path_ + " comes out longer than the patch says");
  sha_.update(data, n);
  received_ += n;
  while (n > 0) {
    // At least 1, because a full buffer is drained at once: with 1,000,000 bytes held, a piece of
    // 100,000 goes in as 48,576, a drain, then 51,424.
    size_t take = std::min(n, kBufferSize - buffer_.size());
    buffer_.insert(buffer_.end(), data, data + take);
    data += take;
    n -= take;
    if (buffer_.size() == kBufferSize) drain();
  }
  report();
}

void StagedWriter::drain() {
  if (!buffer_.empty()) file_.write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void StagedWriter::report() {
  // Steps already passed; a whole file counts as complete only in finish().
  unsigned steps = expectedSize_ == 0 ? 0 : unsigned(received_ * kSteps / expectedSize_);
  if (steps >= kSteps) steps = kSteps - 1;
  // Many small writes within one step reach the observer once at most.
  if (steps <= reportedSteps_) return;
  reportedSteps_ = steps;
  proceedOrStop(observer_.fileProgress(double(steps) / kSteps));
}

void StagedWriter::finish() {
  drain();
  // Only too few bytes are possible here; write() has refused any excess.
  if (received_ != expectedSize_) throw WrongContent("the new " + path_ + " comes out shorter than the patch says");
  if (!vxpatch::hashMatches(sha_.finish(), expectedHash_, hashBytes_))
    throw WrongContent("the new " + path_ + " does not match its hash");
  proceedOrStop(observer_.fileProgress(1.0));
}

}  // namespace vxapply
