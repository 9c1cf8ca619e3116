// A stream made again from its raw bytes and recipe, the raw bytes handed over `piece` at a time.
#pragma once
#include <algorithm>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/tests/memory_streams.h"
#include "codec/tests/test_data.h"

namespace vxcodec::deflate::test {

inline vxcodec::test::Bytes rebuild(const vxcodec::test::Bytes& raw, const vxcodec::test::Bytes& recipe, size_t piece,
                                    Rebuilder::Engine engine = Rebuilder::Engine::kFastest) {
  vxcodec::test::MemoryInput in(recipe);
  MemoryOutput out;
  Rebuilder r(in, out, engine);
  for (size_t at = 0; at < raw.size(); at += piece) r.write(raw.data() + at, std::min(piece, raw.size() - at));
  r.finish();
  return out.bytes;
}

}  // namespace vxcodec::deflate::test
