// SHA-256 throughput on one thread: the portable compression function and whatever Sha256 picks on
// this CPU, over a file held in memory. The best of five passes, as the machine is often shared.
// Usage: sha256_speed FILE
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "patchformat/hash256.h"
#include "patchformat/sha256_blocks.h"

namespace {

template <typename Hash>
void report(const char* what, const std::vector<uint8_t>& data, Hash hash) {
  std::string digest;
  double seconds = 0;
  for (int pass = 0; pass < 5; ++pass) {
    auto start = std::chrono::steady_clock::now();
    digest = hash();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (pass == 0 || took < seconds) seconds = took;
  }
  std::printf("%-10s %8.1f MB/s  %s\n", what, double(data.size()) / seconds / 1e6, digest.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sha256_speed FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  std::vector<uint8_t> data(in ? size_t(in.tellg()) : 0);
  if (!in.seekg(0) || !in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The whole blocks only, so the portable figure has no padding in it; its state is printed.
  report("portable", data, [&] {
    uint32_t state[8] = {};
    vxpatch::sha256_detail::compressPortable(state, data.data(), data.size() / 64);
    char text[72];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x%08x%08x%08x%08x", state[0], state[1], state[2], state[3],
                  state[4], state[5], state[6], state[7]);
    return std::string(text);
  });
  report("Sha256", data, [&] { return vxpatch::sha256(data.data(), data.size()).hex(); });
  return 0;
}
