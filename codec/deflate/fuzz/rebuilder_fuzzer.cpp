// libFuzzer target: any input is a recipe (its length in the first two bytes) and raw bytes to
// rebuild a stream from. Only DecodeError may come out; sanitizers catch the rest.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/memory_streams.h"

namespace {

struct Discard : vxcodec::OutputStream {
  void write(const uint8_t*, size_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t recipeSize = data[0] | size_t(data[1]) << 8;
  if (recipeSize > size - 2) recipeSize = size - 2;
  std::vector<uint8_t> recipe(data + 2, data + 2 + recipeSize);
  const uint8_t* raw = data + 2 + recipeSize;
  size_t rawSize = size - 2 - recipeSize;
  vxcodec::MemoryInput in(recipe);
  Discard out;
  try {
    vxcodec::deflate::Rebuilder r(in, out);
    for (size_t at = 0; at < rawSize; at += 333) r.write(raw + at, rawSize - at < 333 ? rawSize - at : 333);
    r.finish();
  } catch (const vxcodec::DecodeError&) {
  }
  return 0;
}
