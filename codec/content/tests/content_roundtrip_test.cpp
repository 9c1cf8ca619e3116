// Content deltas of files with deflate streams inside, and of files without: each must give the
// new file back, and where a side's streams could be seen through, the envelope says so.
#include <gtest/gtest.h>

#include <functional>

#include "codec/content/tests/containers.h"
#include "codec/content/tests/memory_scratch.h"
#include "codec/tests/test_data.h"

namespace vxcodec::test {
namespace {

constexpr bool kPlain = false, kExpanded = true;

// A sheet of 16x16 sprites; `order` says which sprite sits in each cell.
Bytes spriteSheet(uint32_t cells, const std::vector<uint32_t>& order) {
  const uint32_t side = cells * 16;
  Bytes rgba(size_t(side) * side * 4);
  for (uint32_t cell = 0; cell < order.size(); ++cell) {
    Bytes sprite = wordy(16 * 16 * 4, order[cell]);
    for (uint32_t y = 0; y < 16; ++y)
      std::memcpy(&rgba[((cell / cells * 16 + y) * side + cell % cells * 16) * 4], &sprite[y * 64], 64);
  }
  return rgba;
}

std::vector<uint32_t> range(uint32_t from, uint32_t n) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = from + i;
  return v;
}

Bytes edited(Bytes b, size_t step) {
  for (size_t i = step / 2; i < b.size(); i += step) b[i] ^= 0x5a;
  return b;
}

std::vector<ZipEntry> archive(uint32_t version) {
  std::vector<ZipEntry> entries;
  for (uint32_t i = 0; i < 12; ++i) {
    Bytes data = wordy(3000 + 500 * i, i);
    if (version && i % 4 == 1) data = edited(data, 701);
    entries.push_back({"dir/entry" + std::to_string(i) + ".class", data, i % 5 != 3});
  }
  if (version) entries.push_back({"added.txt", wordy(2500, 99), true});
  return entries;
}

// Hundreds of small entries, more than one batch of them, and entries too large for a batch
// among them: the decoder makes the small ones on several threads and must keep the order.
std::vector<ZipEntry> manyEntries(uint32_t version) {
  std::vector<ZipEntry> entries;
  for (uint32_t i = 0; i < 400; ++i) {
    Bytes data = i % 150 == 75 ? wordy(1100000, i) : wordy(2000 + 37 * (i % 50), i);
    if (version && i % 9 == 2) data = edited(data, 501);
    entries.push_back({"pkg/Class" + std::to_string(i) + ".class", data, i % 40 != 7});
  }
  return entries;
}

Bytes gzipOf(const Bytes& raw) { return deflateBytes(raw, 9, 31); }

struct Case {
  const char* name;
  std::function<Bytes()> old, updated;
  bool expanded;
};

const Case kCases[] = {
    {"png re-laid out", [] { return makePng(96, 96, spriteSheet(6, range(0, 36)), 8192, 9); },
     [] {
       std::vector<uint32_t> order = range(0, 36);
       std::rotate(order.begin(), order.begin() + 7, order.end());
       order[3] = 77;
       return makePng(96, 96, spriteSheet(6, order), 1000, 9, 5);
     },
     kExpanded},
    {"zip with deflated and stored entries", [] { return makeZip(archive(0), false); },
     [] { return makeZip(archive(1), false); }, kExpanded},
    {"zip with data descriptors", [] { return makeZip(archive(0), true); }, [] { return makeZip(archive(1), true, 4); },
     kExpanded},
    {"zip with many entries", [] { return makeZip(manyEntries(0), false); },
     [] { return makeZip(manyEntries(1), false); }, kExpanded},
    {"zip with many entries our encoder makes only with corrections",
     [] { return makeZip(manyEntries(0), false, 6, 3); }, [] { return makeZip(manyEntries(1), false, 6, 3); },
     kExpanded},
    {"gzip members", [] { return gzipOf(wordy(20000, 1)); },
     [] {
       Bytes a = gzipOf(edited(wordy(20000, 1), 999)), b = gzipOf(wordy(7000, 2));
       a.insert(a.end(), b.begin(), b.end());
       return a;
     },
     kExpanded},
    {"zlib stream", [] { return deflateBytes(wordy(30000, 3), 6, 15); },
     [] { return deflateBytes(edited(wordy(30000, 3), 1234), 6, 15); }, kExpanded},
    {"old compressed, new not", [] { return gzipOf(wordy(30000, 4)); }, [] { return edited(wordy(30000, 4), 3001); },
     kExpanded},
    {"new compressed, old not", [] { return wordy(30000, 5); }, [] { return gzipOf(edited(wordy(30000, 5), 2999)); },
     kExpanded},
    {"nothing to see through", [] { return wordy(40000, 6); }, [] { return edited(wordy(40000, 6), 4000); }, kPlain},
    {"empty files", [] { return Bytes{}; }, [] { return Bytes{}; }, kPlain},
};

TEST(ContentDelta, RoundTripsAndSeesThroughWhereItPays) {
  for (const Case& c : kCases) {
    Bytes oldData = c.old(), newData = c.updated();
    Bytes delta = encodeContent(oldData, newData);
    EXPECT_EQ(isExpanded(delta), c.expanded) << c.name;
    Bytes plain = encode(oldData, newData);
    if (c.expanded)
      EXPECT_LT(delta.size(), plain.size()) << c.name;
    else
      EXPECT_EQ(delta, plain) << c.name;
    EXPECT_EQ(decodeContent(oldData, delta), newData) << c.name;
  }
}

// Streams that look right from outside but cannot be taken: the bytes stay verbatim, the delta
// still gives the file back.
TEST(ContentDelta, StreamsThatCannotBeTakenStayVerbatim) {
  std::vector<ZipEntry> entries = archive(1);
  Bytes zip = makeZip(entries, false);
  Bytes garbled = zip, badCrc = zip;
  // The first entry's deflate data made invalid (a reserved block type), and the second's CRC wrong.
  size_t firstData = 30 + entries[0].name.size();
  garbled[firstData] = 0x07;
  badCrc[30 + entries[0].name.size() + deflateBytes(entries[0].data, 6, -15).size() + 14] ^= 1;
  for (const Bytes& newData : {garbled, badCrc}) {
    Bytes oldData = makeZip(archive(0), false);
    EXPECT_EQ(decodeContent(oldData, encodeContent(oldData, newData)), newData);
  }
}

}  // namespace
}  // namespace vxcodec::test
