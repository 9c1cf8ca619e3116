// Holds one encoded delta until the patch is written: in memory while small, in a file of its own
// in the spool folder once large, so a patch of many GiB never needs as much memory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "codec/delta.h"
#include "patchformat/hash256.h"

namespace vxbuild {

class BlobSpool : public vxcodec::OutputStream {
 public:
  static constexpr size_t kKeepInMemory = 8 << 20;  // a larger delta goes to its file

  explicit BlobSpool(std::filesystem::path spillFile) : spillFile_(std::move(spillFile)) {}
  ~BlobSpool() override;
  void write(const uint8_t* data, size_t n) override;
  void finish();  // no more writes; size() and hash() are valid afterwards
  uint64_t size() const { return size_; }
  const vxpatch::Hash256& hash() const { return hash_; }
  std::unique_ptr<vxcodec::InputStream> read() const;
  // Bytes of scratch files decoding this delta holds at most at once, as its check measured.
  void setScratch(uint64_t bytes) { scratch_ = bytes; }
  uint64_t scratch() const { return scratch_; }

 private:
  std::filesystem::path spillFile_;
  std::vector<uint8_t> memory_;
  std::ofstream spill_;
  bool spilled_ = false;
  uint64_t size_ = 0;
  uint64_t scratch_ = 0;
  vxpatch::Sha256 hasher_;
  vxpatch::Hash256 hash_;
};

}  // namespace vxbuild
