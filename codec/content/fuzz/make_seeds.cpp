// Writes valid content deltas against the fuzzer's old contents, as its starting corpus: each file
// is the byte that picks the old content, then the delta.
#include <cstdio>
#include <string>

#include "codec/content/fuzz/fuzz_olds.h"
#include "codec/content/tests/memory_scratch.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: content_fuzz_seeds DIR\n");
    return 2;
  }
  using vxcodec::test::Bytes;
  namespace t = vxcodec::test;
  const Bytes image = t::makePng(24, 24, t::wordy(24 * 24 * 4, 5), 300, 9, 3);
  const Bytes zip = t::makeZip(
      {{"a.txt", t::wordy(3100, 2), true}, {"c", t::wordy(2000, 6), true}, {"d", t::wordy(500, 7), false}}, false);
  struct Seed {
    bool archive;
    Bytes target;
  } seeds[] = {{false, image}, {true, zip}, {false, t::wordy(2000, 8)}, {true, t::deflateBytes(t::wordy(4000, 2), 6, 31)}};
  int n = 0;
  for (const Seed& s : seeds) {
    Bytes delta = t::encodeContent(vxcodec::fuzz::contentOld(s.archive), s.target);
    delta.insert(delta.begin(), uint8_t(s.archive));
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(delta.data(), 1, delta.size(), f) != delta.size()) return 1;
    std::fclose(f);
  }
  return 0;
}
