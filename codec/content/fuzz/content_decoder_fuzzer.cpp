// libFuzzer target: the first byte picks the old content (odd: the archive), the rest is a content
// delta against it. Only DecodeError may come out; sanitizers catch the rest.
#include <cstddef>
#include <cstdint>

#include "codec/content/fuzz/fuzz_olds.h"
#include "codec/content/tests/memory_scratch.h"

namespace {

struct Enough {};

// Discards the output, and stops runs whose header promises more than a fuzz run should make.
class CappedOutput : public vxcodec::OutputStream {
 public:
  void write(const uint8_t*, size_t n) override {
    if ((written_ += n) > (size_t(64) << 20)) throw Enough{};
  }

 private:
  size_t written_ = 0;
};

// Scratch files held in memory, stopping runs that would fill more than a fuzz run should.
class CappedScratchFile : public vxcodec::test::MemoryScratchFile {
 public:
  void write(const uint8_t* data, size_t n) override {
    if (size() + n > (size_t(64) << 20)) throw Enough{};
    MemoryScratchFile::write(data, n);
  }
};

struct CappedScratch : vxcodec::ScratchSpace {
  std::unique_ptr<vxcodec::ScratchFile> create() override { return std::make_unique<CappedScratchFile>(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vxcodec::test::Bytes delta(data + 1, data + size);
  vxcodec::test::MemoryOld old(vxcodec::fuzz::contentOld(data[0] & 1));
  vxcodec::test::MemoryInput in(delta);
  CappedOutput out;
  CappedScratch scratch;
  try {
    vxcodec::decodeContentDelta(old, in, out, scratch);
  } catch (const vxcodec::DecodeError&) {
  } catch (const Enough&) {
  }
  return 0;
}
