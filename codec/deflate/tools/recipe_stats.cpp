// Recipe sizes and times for the deflate streams of real files: the entries of a zip, the image
// data of a PNG, or one raw stream at an offset.
//   deflate_recipe_stats zip FILE [MAX_ENTRIES] | png FILE | raw FILE OFFSET
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "codec/deflate/deflate_reproduction.h"
#include "codec/little_endian.h"
#include "codec/memory_streams.h"

namespace {

using vxcodec::deflate::Rebuilder;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Sums over the measured streams. Each attempt counts in `streams`, while the byte sums grow only
// for reproduced ones, so the percentage printed at the end leaves the others out.
struct Totals {
  size_t streams = 0, reproduced = 0;
  uint64_t streamBytes = 0, rawBytes = 0, recipeBytes = 0;
  double reproduceTime = 0, rebuildTime = 0;
};

void measure(const uint8_t* data, size_t size, Totals& t, bool verbose) {
  ++t.streams;
  auto start = Clock::now();
  std::optional<vxcodec::deflate::Reproduction> r = vxcodec::deflate::reproduce(data, size, size_t(1) << 31);
  t.reproduceTime += seconds(start);
  if (!r) {
    std::printf("  stream %zu: not reproduced\n", t.streams);
    return;
  }
  ++t.reproduced;
  start = Clock::now();
  vxcodec::MemoryInput in(r->recipe);
  vxcodec::MemoryOutput out;
  Rebuilder b(in, out);
  b.write(r->raw.data(), r->raw.size());
  b.finish();
  t.rebuildTime += seconds(start);
  // The stream may end before `size`, as in raw mode, where the whole rest of the file is handed
  // over; so the length to meet is streamSize.
  if (out.bytes.size() != r->streamSize || std::memcmp(out.bytes.data(), data, out.bytes.size()) != 0) {
    std::printf("  stream %zu: REBUILT DIFFERENTLY\n", t.streams);
  }
  t.streamBytes += r->streamSize;
  t.rawBytes += r->raw.size();
  t.recipeBytes += r->recipe.size();
  if (verbose) {
    std::printf("  stream %zu: %llu bytes, raw %zu, recipe %zu (first byte %02x)\n", t.streams,
                (unsigned long long)r->streamSize, r->raw.size(), r->recipe.size(), r->recipe[0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: deflate_recipe_stats zip FILE [MAX] | png FILE | raw FILE OFFSET\n");
    return 2;
  }
  std::string mode = argv[1];
  std::ifstream f(argv[2], std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Totals t;
  using vxcodec::loadLe16;
  using vxcodec::loadLe32;
  if (mode == "zip") {
    size_t max = argc > 3 ? std::stoul(argv[3]) : ~size_t(0);
    size_t eocd = file.size() - 22;
    while (eocd > 0 && loadLe32(&file[eocd]) != 0x06054b50) --eocd;
    size_t at = loadLe32(&file[eocd + 16]), entries = loadLe16(&file[eocd + 10]);
    // The limit is on measured streams, so entries skipped below do not use it up.
    for (size_t i = 0; i < entries && t.streams < max; ++i) {
      unsigned method = loadLe16(&file[at + 10]);
      size_t compressed = loadLe32(&file[at + 20]), local = loadLe32(&file[at + 42]);
      // A central directory record is 46 fixed bytes, then name, extra field and comment: with a
      // 9-byte name and nothing else the next one starts 55 bytes on.
      size_t next = at + 46 + loadLe16(&file[at + 28]) + loadLe16(&file[at + 30]) + loadLe16(&file[at + 32]);
      at = next;
      // Method 8 is deflate; entries stored or packed otherwise have no stream to measure.
      if (method != 8 || compressed == 0) continue;
      // The local header has its own name and extra lengths, which may differ from the central
      // directory's, so the data's start must be worked out from these.
      size_t data = local + 30 + loadLe16(&file[local + 26]) + loadLe16(&file[local + 28]);
      measure(&file[data], compressed, t, false);
    }
  } else if (mode == "png") {
    // A PNG may split its zlib stream between IDAT chunks at any byte, so their data is joined
    // before it is measured.
    Bytes idat;
    for (size_t at = 8; at + 12 <= file.size();) {
      size_t len = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
      if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) idat.insert(idat.end(), &file[at + 8], &file[at + 8 + len]);
      // Length, type and CRC take 12 bytes around the data: after the 8-byte signature, a 13-byte
      // IHDR puts the next chunk at 33.
      at += 12 + len;
    }
    // The two bytes skipped are the zlib header; the Adler-32 trailer stays within the size
    // passed.
    measure(idat.data() + 2, idat.size() - 2, t, true);
  } else if (mode == "raw" && argc > 3) {
    size_t off = std::stoul(argv[3]);
    measure(&file[off], file.size() - off, t, true);
  } else {
    return 2;
  }
  std::printf("streams %zu, reproduced %zu; stream bytes %llu, raw %llu, recipe %llu (%.4f%% of stream)\n", t.streams,
              t.reproduced, (unsigned long long)t.streamBytes, (unsigned long long)t.rawBytes,
              (unsigned long long)t.recipeBytes, t.streamBytes ? 100.0 * t.recipeBytes / t.streamBytes : 0.0);
  std::printf("reproduce %.2f s, rebuild %.2f s\n", t.reproduceTime, t.rebuildTime);
  // Status 0 also when no stream was measured; 2 is kept for wrong usage.
  return t.reproduced == t.streams ? 0 : 1;
}
