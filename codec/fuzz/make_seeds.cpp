// Writes valid deltas against the fuzzer's old content, as its starting corpus.
#include <cstdio>
#include <string>

#include "codec/fuzz/fuzz_old.h"
#include "codec/tests/memory_streams.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: codec_fuzz_seeds DIR\n");
    return 2;
  }
  using vxcodec::test::Bytes;
  const Bytes& old = vxcodec::fuzz::fuzzOld();
  Bytes edited = old;
  // Changes bytes 100, 877, 1654 and so on, which leaves 776 equal bytes between two differences.
  for (size_t i = 100; i < edited.size(); i += 777) edited[i] ^= 0x11;
  Bytes moved(old.begin() + 5000, old.end());
  moved.insert(moved.end(), old.begin(), old.begin() + 5000);
  // Repeats the call with which fuzzOld() appends its last part, so the size cut off is exactly
  // that tail; if the arguments change there, they must change here too.
  Bytes relocated(old.begin(), old.end() - vxcodec::test::movedReferences(30, 0, 7).size());
  Bytes code = vxcodec::test::movedReferences(30, 1, 7);
  relocated.insert(relocated.end(), code.begin(), code.end());
  const Bytes news[] = {
      old, edited, moved, relocated, vxcodec::test::randomBytes(3000, 9), vxcodec::test::wordy(9000, 4), {}};
  int n = 0;
  // Files are numbered in array order, seed0 to seed6, and the last target is empty. DIR must
  // exist, as fopen creates no directories.
  for (const Bytes& target : news) {
    Bytes delta = vxcodec::test::encode(old, target);
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(delta.data(), 1, delta.size(), f) != delta.size()) return 1;
    std::fclose(f);
  }
  return 0;
}
