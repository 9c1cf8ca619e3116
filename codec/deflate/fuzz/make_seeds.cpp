// Writes recipes with their raw bytes, as the Rebuilder fuzzer's starting corpus: pure and
// corrected ones.
#include <cstdio>
#include <string>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/deflate/tests/odd_streams.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: deflate_fuzz_seeds DIR\n");
    return 2;
  }
  using vxcodec::test::Bytes;
  // A stream of our own pure recipe, so no zlib is needed here.
  Bytes text = vxcodec::test::wordy(6000, 1);
  const Bytes pure{6};
  vxcodec::MemoryInput pureIn(pure);
  vxcodec::MemoryOutput made;
  vxcodec::deflate::Rebuilder maker(pureIn, made);
  maker.write(text.data(), text.size());
  maker.finish();
  const Bytes streams[] = {made.bytes, vxcodec::deflate::test::oddStream(vxcodec::test::wordy(4000, 2))};
  int n = 0;
  for (const Bytes& stream : streams) {
    std::optional<vxcodec::deflate::Reproduction> r =
        vxcodec::deflate::reproduce(stream.data(), stream.size(), 1 << 20);
    if (!r) return 1;
    Bytes seed{uint8_t(r->recipe.size()), uint8_t(r->recipe.size() >> 8)};
    seed.insert(seed.end(), r->recipe.begin(), r->recipe.end());
    seed.insert(seed.end(), r->raw.begin(), r->raw.end());
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size()) return 1;
    std::fclose(f);
  }
  return 0;
}
