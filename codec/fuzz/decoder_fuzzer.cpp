// libFuzzer target: any input is a delta against a fixed old content. Only DecodeError may come
// out; sanitizers catch the rest.
#include <cstddef>
#include <cstdint>

#include "codec/fuzz/fuzz_old.h"
#include "codec/tests/memory_streams.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxcodec::test::Bytes delta(data, data + size);
  vxcodec::test::MemoryOld old(vxcodec::fuzz::fuzzOld());
  vxcodec::test::MemoryInput in(delta);
  CappedOutput out;
  try {
    vxcodec::decodeDelta(old, in, out);
  } catch (const vxcodec::DecodeError&) {
  } catch (const Enough&) {
  }
  return 0;
}
