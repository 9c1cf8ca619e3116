// Writes the data files of the sample game's two releases: a few files of several MiB whose second
// release changes the way game assets do (records edited, inserted and removed, so later data moves),
// a file only the old release has, one only the new release has, and a subfolder.
// Usage: make_sample_data OLD_DIR NEW_DIR   (deterministic: same bytes on every run)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

struct Random {
  uint64_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 11);
  }
};

// A texture-like record: a header and smooth pixels with some noise, compressible but not trivially.
Bytes MakeRecord(Random& rng, uint32_t id, size_t size) {
  Bytes r(size);
  std::snprintf(reinterpret_cast<char*>(r.data()), 32, "TEX%08u", id);
  uint32_t base = rng.next();
  for (size_t i = 32; i < size; ++i) {
    uint32_t smooth = static_cast<uint32_t>((i * (base % 7 + 1)) >> 4) + (base >> 24);
    r[i] = static_cast<uint8_t>(smooth + (rng.next() % 5 == 0 ? rng.next() % 16 : 0));
  }
  return r;
}

std::vector<Bytes> MakePack(uint64_t seed, int count, size_t recordSize) {
  Random rng{seed};
  std::vector<Bytes> records;
  for (int i = 0; i < count; ++i) records.push_back(MakeRecord(rng, static_cast<uint32_t>(i), recordSize));
  return records;
}

// The new release of a pack: every fifth record edited in places, two inserted, one dropped.
std::vector<Bytes> EvolvePack(std::vector<Bytes> records, uint64_t seed) {
  Random rng{seed};
  for (size_t i = 0; i < records.size(); i += 5) {
    for (int k = 0; k < 64; ++k) records[i][32 + rng.next() % (records[i].size() - 32)] ^= 0x5a;
  }
  records.insert(records.begin() + static_cast<long>(records.size() / 3), MakeRecord(rng, 9001, records[0].size()));
  records.insert(records.begin() + static_cast<long>(records.size() * 2 / 3),
                 MakeRecord(rng, 9002, records[0].size() / 2));
  records.erase(records.begin() + static_cast<long>(records.size() - 4));
  return records;
}

Bytes Join(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// A map-like table of little-endian records; the new release moves some entities.
Bytes MakeMap(uint64_t seed, int entities, int release) {
  Random rng{seed};
  Bytes out;
  for (int i = 0; i < entities; ++i) {
    uint32_t fields[8];
    for (uint32_t& f : fields) f = rng.next() & 0xffff;
    if (release == 2 && i % 97 == 0) fields[1] += 40;
    for (uint32_t f : fields)
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(f >> (8 * b)));
  }
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Write(const fs::path& path, const Bytes& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_sample_data OLD_DIR NEW_DIR\n");
    return 2;
  }
  const fs::path oldFolder = argv[1], newFolder = argv[2];
  try {
    std::vector<Bytes> textures = MakePack(1, 48, 96 * 1024);
    Write(oldFolder / "data/textures.pak", Join(textures));
    Write(newFolder / "data/textures.pak", Join(EvolvePack(textures, 2)));

    std::vector<Bytes> sounds = MakePack(3, 24, 128 * 1024);
    Write(oldFolder / "data/sounds.pak", Join(sounds));
    Write(newFolder / "data/sounds.pak", Join(sounds));  // unchanged in this update

    Write(oldFolder / "maps/level1.map", MakeMap(4, 40000, 1));
    Write(newFolder / "maps/level1.map", MakeMap(4, 40000, 2));
    Write(oldFolder / "maps/level2.map", MakeMap(5, 30000, 1));
    Write(newFolder / "maps/level2.map", MakeMap(5, 30000, 1));
    Write(newFolder / "maps/level3.map", MakeMap(6, 30000, 2));                // added
    Write(oldFolder / "data/intro_old.vid", Join(MakePack(7, 8, 64 * 1024)));  // removed

    Write(oldFolder / "relnotes.txt", Text("Vantorix 1.0\r\nFirst release.\r\n"));
    Write(newFolder / "relnotes.txt", Text("Vantorix 1.1\r\nImproved object sorting in Glide mode.\r\n"
                                           "16-bit textures with alpha blending on 4 MB cards.\r\n"));
    const Bytes inf = Text("[Network]\r\nProviders=lumweb2,lumlan2,lumdial2,lumport2\r\n");
    Write(oldFolder / "lumo.inf", inf);
    Write(newFolder / "lumo.inf", inf);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
