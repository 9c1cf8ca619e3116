// Scratch files held in memory, for tests.
#pragma once
#include <memory>
#include <stdexcept>

#include "codec/content/content_delta.h"
#include "codec/tests/memory_streams.h"

namespace vxcodec::test {

// Append-only: each byte stays at the offset it was written to and can be read back at once.
class MemoryScratchFile : public ScratchFile {
 public:
  void write(const uint8_t* data, size_t n) override { bytes_.insert(bytes_.end(), data, data + n); }
  uint64_t size() const override { return bytes_.size(); }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    // Subtracting only after the first test keeps the check from wrapping, as offset + n could.
    // With 10 bytes held, offset 8 and n 3 throw, since 3 > 2.
    if (offset > bytes_.size() || n > bytes_.size() - offset) throw std::logic_error("read outside scratch");
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (n) std::memcpy(out, bytes_.data() + offset, n);
  }

 private:
  Bytes bytes_;
};

// The files live on the heap, so the tests that count allocations use TempScratch instead.
class MemoryScratch : public ScratchSpace {
 public:
  std::unique_ptr<ScratchFile> create() override { return std::make_unique<MemoryScratchFile>(); }
};

// Whether a content delta sees through its files' streams; else it is the plain delta itself.
inline bool isExpanded(const Bytes& delta) { return delta.size() >= 4 && std::memcmp(delta.data(), "VXC2", 4) == 0; }

inline Bytes encodeContent(const Bytes& oldData, const Bytes& newData) {
  MemoryOutput out;
  encodeContentDelta(oldData.data(), oldData.size(), newData.data(), newData.size(), out);
  return out.bytes;
}

inline Bytes decodeContent(const Bytes& oldData, const Bytes& delta) {
  MemoryOld old(oldData);
  MemoryInput in(delta);
  MemoryOutput out;
  MemoryScratch scratch;
  decodeContentDelta(old, in, out, scratch);
  return out.bytes;
}

}  // namespace vxcodec::test
