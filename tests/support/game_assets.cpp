/*
 * Builds pairs of old and new file contents in memory and writes them below two folders. Pixels,
 * words and noise come from seeded generators. Edits are made on this raw data, and only then do
 * png, deflated and zip wrap it, so a small edit can change much of the compressed bytes. Fixed
 * seeds, compression levels and zip dates keep the result repeatable with the same zlib.
 * gameAssets puts the pairs together, and writeGameAssets stores both sides of a pair under the
 * same relative path.
 */
#include "tests/support/game_assets.h"

#include <zlib.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vxtest {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as zip wants it: 0x6000 becomes 00 60. Higher bits of v are dropped.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// PNG stores its numbers high byte first: a width of 192 becomes 00 00 00 C0.
void put32be(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void append(Bytes& b, const std::string& more) { b.insert(b.end(), more.begin(), more.end()); }

uint32_t crcOf(const uint8_t* data, size_t n, uint32_t crc = 0) { return uint32_t(crc32(crc, data, uInt(n))); }

// windowBits as zlib takes them: 15 a zlib stream, -15 raw deflate, 31 gzip.
Bytes deflated(const Bytes& raw, int level, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // deflateBound gives the largest size the output can have, so one deflate call with Z_FINISH can
  // end the stream without a loop.
  Bytes out(deflateBound(&z, uLong(raw.size())) + 64);
  z.next_in = const_cast<uint8_t*>(raw.data());
  z.avail_in = uInt(raw.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  int done = deflate(&z, Z_FINISH);
  // total_out is read before deflateEnd, and the stream is freed before the check below can throw.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

// Artwork: smooth shading, a few hard edges and a little grain, so it compresses as drawn images
// do (a few times), not as noise or as flat colour.
struct Image {
  // Rows lie one after another with no padding, `channels` bytes a pixel; at() does no range
  // check.
  uint32_t width, height, channels;
  Bytes pixels;
  uint8_t* at(uint32_t x, uint32_t y) { return &pixels[(size_t(y) * width + x) * channels]; }
  const uint8_t* at(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * channels]; }
};

Image drawn(uint32_t width, uint32_t height, uint32_t channels, uint32_t seed) {
  Image image{width, height, channels, Bytes(size_t(width) * height * channels)};
  // mt19937 gives the same numbers for a seed on every platform, and one draw a pixel, row by row,
  // fixes which pixel gets which.
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = image.at(x, y);
      // Blocks of 24 x 40 pixels, one in three along a row: at y 0, x 0 to 23 is a band, x 24 to
      // 71 is not, and x 72 starts the next.
      bool band = ((x / 24) + (y / 40)) % 3 == 0;
      uint32_t grain = rng() % 4;
      // In large images this passes 255; the cast keeps the low byte, so the shading starts again
      // from dark.
      p[0] = uint8_t((x * 3 + seed) / 4 + grain);
      p[1] = uint8_t(band ? 200 - y / 3 : (y * 5) / 8 + grain);
      p[2] = uint8_t(((x ^ y) & 0x40 ? 90 : 160) + grain);
      if (channels == 4) p[3] = uint8_t(band ? 255 : 128 + (x + y) % 64);
    }
  return image;
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
  // The length counts the data alone, while the CRC covers type and data. IEND has length 0 and
  // still a CRC over its four letters.
  put32be(png, uint32_t(data.size()));
  Bytes body(type, type + 4);
  append(body, data);
  append(png, body);
  put32be(png, crcOf(body.data(), body.size()));
}

// Filter "none" on RGBA images, "sub" on RGB ones: both occur in the files image tools write.
Bytes png(const Image& image, int level) {
  Bytes header;
  put32be(header, image.width);
  put32be(header, image.height);
  // Bit depth 8, then colour type 6 for RGBA or 2 for RGB; the zeros are compression method,
  // filter method and no interlacing.
  header.insert(header.end(), {8, uint8_t(image.channels == 4 ? 6 : 2), 0, 0, 0});
  uint8_t filter = image.channels == 4 ? 0 : 1;
  size_t row = size_t(image.width) * image.channels;
  Bytes raw;
  raw.reserve((row + 1) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* line = &image.pixels[y * row];
    raw.push_back(filter);
    // "Sub" stores each byte less the one a pixel to the left, modulo 256: 10 then 14 gives 10 and
    // 4. The row's first pixel has no left neighbour and stays as it is.
    for (size_t i = 0; i < row; ++i)
      raw.push_back(uint8_t(line[i] - (filter == 1 && i >= image.channels ? line[i - image.channels] : 0)));
  }
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", deflated(raw, level, 15));
  chunk(out, "IEND", {});
  return out;
}

// A few pixels of a sprite drawn again.
Image touchedUp(Image image, uint32_t x0, uint32_t y0, uint32_t size) {
  // The square must lie inside the image. XOR with a nonzero value is sure to change each
  // first-channel byte in it.
  for (uint32_t y = y0; y < y0 + size; ++y)
    for (uint32_t x = x0; x < x0 + size; ++x) image.at(x, y)[0] ^= 0x5A;
  return image;
}

// The same tiles in another order: a sheet laid out anew.
Image relaidOut(const Image& image, uint32_t tile) {
  Image out = image;
  uint32_t across = image.width / tile, down = image.height / tile, count = across * down;
  for (uint32_t t = 0; t < count; ++t) {
    // So every tile is used exactly once. A 256 x 256 sheet with 32-pixel tiles has 64 of them:
    // place 0 takes tile 3, place 9 takes 66 % 64 = 2.
    uint32_t from = (t * 7 + 3) % count;  // 7 and the tile count share no factor in these sizes
    for (uint32_t y = 0; y < tile; ++y)
      for (uint32_t x = 0; x < tile; ++x) {
        const uint8_t* p = image.at(from % across * tile + x, from / across * tile + y);
        std::copy(p, p + image.channels, out.at(t % across * tile + x, t / across * tile + y));
      }
  }
  return out;
}

// Text as level scripts and string tables are: words of a small vocabulary, in lines.
std::string prose(size_t size, uint32_t seed) {
  static const char* const words[] = {"gate",  "torch", "north", "spawn", "guard", "river", "coin",  "door",
                                      "enemy", "lever", "chest", "wall",  "tower", "path",  "light", "key"};
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    text += words[rng() % 16];
    text += rng() % 9 == 0 ? "\n" : " ";
  }
  text.resize(size);
  return text;
}

// Overwrites in place: the length stays the same while the new words end inside the text. A
// position past the end makes replace throw.
std::string edited(std::string text, size_t at, const std::string& with) { return text.replace(at, with.size(), with); }

struct ZipEntry {
  std::string name;
  Bytes content;
  bool deflate;
};

Bytes zip(const std::vector<ZipEntry>& entries) {
  Bytes out, directory;
  for (const ZipEntry& e : entries) {
    // Zip holds raw deflate data, without zlib's header, hence -15; the CRC and the second size
    // are those of the uncompressed content.
    Bytes data = e.deflate ? deflated(e.content, 6, -15) : e.content;
    // The offset is taken before the local header is added, since the directory entry must point
    // at that header.
    uint32_t crc = crcOf(e.content.data(), e.content.size()), offset = uint32_t(out.size());
    auto common = [&](Bytes& b) {
      put16(b, 20);  // version needed: 2.0
      put16(b, 0);   // flags
      put16(b, e.deflate ? 8 : 0);
      put16(b, 0x6000);                     // 12:00
      put16(b, (44 << 9) | (6 << 5) | 15);  // 2024-06-15
      put32(b, crc);
      put32(b, uint32_t(data.size()));
      put32(b, uint32_t(e.content.size()));
      put16(b, uint16_t(e.name.size()));
      put16(b, 0);  // extra field
    };
    put32(out, 0x04034B50);
    common(out);
    append(out, e.name);
    append(out, data);
    put32(directory, 0x02014B50);
    put16(directory, 20);  // made by
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    append(directory, e.name);
  }
  uint32_t directoryAt = uint32_t(out.size());
  append(out, directory);
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk, then in total: equal in an archive of one part.
  put16(out, uint16_t(entries.size()));
  put16(out, uint16_t(entries.size()));
  put32(out, uint32_t(directory.size()));
  put32(out, directoryAt);
  put16(out, 0);
  return out;
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes noiseBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (uint8_t& v : b) v = uint8_t(rng());
  return b;
}

Bytes patched(Bytes b, size_t at, size_t n) {
  for (size_t i = at; i < at + n && i < b.size(); ++i) b[i] ^= 0xA5;
  return b;
}

void write(const fs::path& file, const Bytes& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

std::vector<AssetPair> gameAssets(AssetScale scale) {
  const uint32_t k = scale == AssetScale::Large ? 4 : 1;  // images k times as wide and high
  const size_t text = scale == AssetScale::Large ? 4 << 20 : 48 << 10;
  std::vector<AssetPair> files;
  auto both = [&](const std::string& path, Bytes old, Bytes fresh) {
    files.push_back({path, std::move(old), std::move(fresh)});
  };

  Image hero = drawn(192 * k, 192 * k, 4, 11);
  both("textures/hero.png", png(hero, 6), png(touchedUp(hero, 40 * k, 60 * k, 6), 6));
  Image tiles = drawn(256 * k, 256 * k, 3, 12);
  both("textures/tiles.png", png(tiles, 9), png(touchedUp(tiles, 128 * k, 8 * k, 24 * k), 9));
  Image sheet = drawn(256 * k, 256 * k, 4, 13);
  both("textures/sheet.png", png(sheet, 6), png(relaidOut(sheet, 32 * k), 6));
  // The pair that stays the same, so an unchanged file is there too.
  Bytes logo = png(drawn(96 * k, 64 * k, 4, 14), 6);
  both("textures/logo.png", logo, logo);

  std::string level1 = prose(text, 21), level2 = prose(text / 2, 22);
  Bytes music = noiseBytes(20000 * k * k, 23);
  std::vector<ZipEntry> oldZip = {{"levels/level1.txt", bytesOf(level1), true},
                                  {"levels/level2.txt", bytesOf(level2), true},
                                  {"sound/music.bin", music, false},
                                  {"readme.txt", bytesOf("Levels of the first chapter.\n"), false}};
  std::vector<ZipEntry> newZip = oldZip;
  // Only this entry and the stored music change; the other two keep their content, though their
  // offsets may move.
  newZip[0].content = bytesOf(edited(level1, text / 3, "the lever opens the gate of the north tower"));
  newZip[2].content = patched(music, music.size() / 2, 16);
  both("data/levels.zip", zip(oldZip), zip(newZip));

  std::string strings = prose(text, 31);
  both("data/strings.txt.gz", deflated(bytesOf(strings), 9, 31),
       deflated(bytesOf(edited(edited(strings, text / 5, "Press any key"), text / 2, "Game saved")), 9, 31));

  Bytes engine = noiseBytes(150000 * k, 41);
  both("bin/engine.bin", engine, patched(engine, 70000 * k, 300));
  std::string config = "[video]\nwidth=1024\nheight=768\n[audio]\nvolume=80\n";
  both("config.ini", bytesOf(config), bytesOf(edited(config, 41, "65")));
  return files;
}

void writeGameAssets(const std::vector<AssetPair>& assets, const fs::path& oldFolder, const fs::path& newFolder) {
  for (const AssetPair& a : assets) {
    write(oldFolder / fs::u8path(a.path), a.old);
    write(newFolder / fs::u8path(a.path), a.fresh);
  }
}

}  // namespace vxtest
