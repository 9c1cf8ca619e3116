// The old content of a delta with several sources: the files one after another, as one byte string.
#pragma once
#include <memory>
#include <vector>

#include "codec/delta.h"

namespace vxpatch {

class ConcatenatedSource : public vxcodec::ByteSource {
 public:
  explicit ConcatenatedSource(std::vector<std::unique_ptr<vxcodec::ByteSource>> parts);
  uint64_t size() const override { return size_; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  std::vector<std::unique_ptr<vxcodec::ByteSource>> parts_;
  std::vector<uint64_t> starts_;  // offset of each part in the whole
  uint64_t size_ = 0;
};

}  // namespace vxpatch
