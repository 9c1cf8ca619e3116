// Stamping a product into a launcher image: the values read back through the PE resource
// directory, the icon replaced in place or refused, and nothing else of the image touched.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "packaging/pe_resources.h"
#include "packaging/product_stamp.h"
#include "resources/product_block.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) { b.at(at) = v & 0xff, b.at(at + 1) = (v >> 8) & 0xff; }
void Put32(Bytes& b, size_t at, uint32_t v) { Put16(b, at, v & 0xffff), Put16(b, at + 2, v >> 16); }
uint32_t Get32(const Bytes& b, size_t at) {
  // The top byte is widened to uint32_t first, since shifting an int by 24 could move a bit into
  // its sign.
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t{b.at(at + 3)} << 24;
}

struct Leaf {
  uint16_t type;
  std::string name;  // empty: the number `id`
  uint16_t id;
  Bytes data;
};

// A resource section at `rva` with one name and one language (1033) per type, as a resource
// compiler lays it out: directories, data entries, names, then the data.
Bytes ResourceSection(const std::vector<Leaf>& leaves, uint32_t rva) {
  // All offsets are fixed before anything is written, since the directories point forward to names
  // and data. Behind the root directory of 16 + 8n bytes each leaf takes 64: two directories of
  // 24, each a header with one entry, and a data entry of 16. With four leaves the root takes 48
  // bytes and the names start at 304.
  const size_t n = leaves.size();
  size_t at = 16 + 8 * n;
  std::vector<size_t> nameDir(n), langDir(n), entry(n), text(n), data(n);
  for (size_t i = 0; i < n; ++i) nameDir[i] = at, langDir[i] = at + 24, entry[i] = at + 48, at += 64;
  // A name is a 2-byte length, 2 bytes for each character and 2 zero bytes behind: 18 for APPICON.
  for (size_t i = 0; i < n; ++i)
    if (!leaves[i].name.empty()) text[i] = at, at += 2 + 2 * leaves[i].name.size() + 2;
  for (size_t i = 0; i < n; ++i) at = (at + 3) & ~size_t{3}, data[i] = at, at += leaves[i].data.size();
  Bytes b(at, 0);
  // Offset 14 of a directory counts the entries with a number and offset 12 those with a name; the
  // types here are numbers.
  Put16(b, 14, static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const Leaf& leaf = leaves[i];
    Put32(b, 16 + 8 * i, leaf.type);
    // The high bit marks an offset to another directory; the language entry below leaves it clear
    // because it leads to a data entry.
    Put32(b, 16 + 8 * i + 4, 0x80000000u | static_cast<uint32_t>(nameDir[i]));
    Put16(b, nameDir[i] + (leaf.name.empty() ? 14 : 12), 1);
    // In this field the same bit means that the value is the offset of a name instead of a number.
    Put32(b, nameDir[i] + 16, leaf.name.empty() ? leaf.id : 0x80000000u | static_cast<uint32_t>(text[i]));
    Put32(b, nameDir[i] + 20, 0x80000000u | static_cast<uint32_t>(langDir[i]));
    Put16(b, langDir[i] + 14, 1);
    Put32(b, langDir[i] + 16, 1033);
    Put32(b, langDir[i] + 20, static_cast<uint32_t>(entry[i]));
    // The data is addressed by RVA, while the offsets in the directories count from the start of
    // the section.
    Put32(b, entry[i], rva + static_cast<uint32_t>(data[i]));
    Put32(b, entry[i] + 4, static_cast<uint32_t>(leaf.data.size()));
    if (!leaf.name.empty()) {
      Put16(b, text[i], static_cast<uint32_t>(leaf.name.size()));
      for (size_t k = 0; k < leaf.name.size(); ++k) Put16(b, text[i] + 2 + 2 * k, leaf.name[k]);
    }
    std::copy(leaf.data.begin(), leaf.data.end(), b.begin() + data[i]);
  }
  return b;
}

constexpr size_t kPe = 0x80, kOpt = kPe + 24, kOptSize = 224, kSection = kOpt + kOptSize;
// The two differ, so a reader has to map one to the other: RVA 0x2130 lies at file offset 0x530.
constexpr uint32_t kRsrcRva = 0x2000, kRsrcRaw = 0x400;

// A PE32 image whose one section is the resource section; `checksum` goes into its header.
Bytes Image(const std::vector<Leaf>& leaves, uint32_t checksum) {
  const Bytes rsrc = ResourceSection(leaves, kRsrcRva);
  // Rounds up to a multiple of 0x200: 0x201 bytes take 0x400 in the file.
  const uint32_t raw = static_cast<uint32_t>((rsrc.size() + 0x1ff) & ~size_t{0x1ff});
  Bytes b(kRsrcRaw + raw, 0);
  b[0] = 'M', b[1] = 'Z';
  Put32(b, 0x3c, kPe);
  std::memcpy(&b[kPe], "PE\0\0", 4);
  Put16(b, kPe + 4, 0x14c);
  Put16(b, kPe + 6, 1);
  Put16(b, kPe + 20, kOptSize);
  Put16(b, kOpt, 0x10b);
  Put32(b, kOpt + 60, kRsrcRaw);
  Put32(b, kOpt + 64, checksum);
  Put32(b, kOpt + 92, 16);
  // Data directory 2 is the resource table, where a lookup starts.
  Put32(b, kOpt + 96 + 2 * 8, kRsrcRva);
  Put32(b, kOpt + 96 + 2 * 8 + 4, static_cast<uint32_t>(rsrc.size()));
  std::memcpy(&b[kSection], ".rsrc\0\0\0", 8);
  Put32(b, kSection + 8, static_cast<uint32_t>(rsrc.size()));
  Put32(b, kSection + 12, kRsrcRva);
  Put32(b, kSection + 16, raw);
  Put32(b, kSection + 20, kRsrcRaw);
  std::copy(rsrc.begin(), rsrc.end(), b.begin() + kRsrcRaw);
  return b;
}

// One 32 x 32 icon in 16 colours of `size` bytes, as an .ico file and as image resources.
constexpr uint32_t kIconBytes = 744;
// The usual 744 bytes are 40 of header, 64 of palette, 512 of pixels and 128 of mask. Here every
// byte is the fill value, which tells one picture from another.
Bytes IconImage(uint32_t size, uint8_t fill) { return Bytes(size, fill); }
// The resource form of an icon directory: a 6-byte header and one entry of 14 bytes. The entry
// ends in a 2-byte icon number, here 1, which is the number of the type 3 leaf in
// LauncherResources.
Bytes IconGroup(uint8_t width, uint32_t size) {
  Bytes g(6 + 14, 0);
  Put16(g, 2, 1), Put16(g, 4, 1);
  g[6] = width, g[7] = width, g[8] = 16;
  Put16(g, 10, 1), Put16(g, 12, 4), Put32(g, 14, size), Put16(g, 18, 1);
  return g;
}
// In a file the entry has 16 bytes and ends in a 4-byte offset. Only the first entry is filled, so
// a count of 2 gives a second entry of zeros.
Bytes IcoFile(uint8_t width, uint8_t height, uint16_t count, const Bytes& image) {
  Bytes f(6 + 16 * count, 0);
  Put16(f, 2, 1), Put16(f, 4, count);
  f[6] = width, f[7] = height, f[8] = 16;
  Put16(f, 10, 1), Put16(f, 12, 4), Put32(f, 14, static_cast<uint32_t>(image.size()));
  // Taken before the image is appended, while the size is still that of the headers: 6 + 16 = 22
  // for one image.
  Put32(f, 18, static_cast<uint32_t>(f.size()));
  f.insert(f.end(), image.begin(), image.end());
  return f;
}

// A test picks the icon, the block and the icon group by index 0, 1 and 2, so the order matters.
// OTHER is a neighbour that stamping has to leave alone.
std::vector<Leaf> LauncherResources() {
  return {{3, "", 1, IconImage(kIconBytes, 0x11)},
          {10, PRODUCT_BLOCK_NAME, 0, Bytes(PRODUCT_BLOCK_CAPACITY, 0)},
          {14, "APPICON", 0, IconGroup(32, kIconBytes)},
          {10, "OTHER", 0, Bytes(64, 0x5a)}};
}

// Filled by hand, without parseProduct, so it has to keep the same shape: texts in Windows-1252,
// nine warning files and seven notes, empty where unused. The icon stays unset, which leaves the
// launcher's own in place.
vxpack::Product Brightmoor() {
  vxpack::Product p;
  p.title = "Brightmoor";
  p.company = "Halvane Works";
  p.ftp = "";
  p.exe = "BM_exe";
  p.version = "2.05";
  p.versionNumber = 2.05;
  p.warningFiles = {"bmcore.dll", "bmshell.dll", "bmnet.dll", "", "", "", "", "", ""};
  p.notes = {"First \x80.", std::string(400, 'n'), "", "", "", "", ""};
  return p;
}

// The block's texts in order, read as the launcher reads them.
std::vector<std::string> Texts(const Bytes& block) {
  std::vector<std::string> texts;
  size_t at = PRODUCT_BLOCK_TEXTS_OFFSET;
  for (int i = 0; i < PRODUCT_BLOCK_TEXT_COUNT; ++i) {
    const char* start = reinterpret_cast<const char*>(&block[at]);
    texts.emplace_back(start);
    // Steps over the text and its zero. An empty text still takes one byte, so the texts behind it
    // keep their place in the list.
    at += texts.back().size() + 1;
  }
  return texts;
}

Bytes Span(const Bytes& image, const vxpack::ResourceSpan& s) {
  return Bytes(image.begin() + s.dataOffset, image.begin() + s.dataOffset + s.size);
}

std::optional<vxpack::ResourceSpan> Find(const Bytes& image, uint16_t type, const std::string& name, uint16_t id) {
  return vxpack::findResource(image, {type, ""}, {id, name}, 1033);
}

// The PE checksum, summed another way: all 16-bit words at once, the carries folded at the end.
uint32_t Checksum(Bytes image) {
  // The field itself counts as zero in the sum; the image is taken by value, so the caller's bytes
  // stay as they are.
  Put32(image, kOpt + 64, 0);
  uint64_t sum = 0;
  // An odd last byte counts as a low byte. The folding adds what lies above 16 bits back in:
  // 0x1fffe becomes 0xfffe + 1 = 0xffff.
  for (size_t i = 0; i < image.size(); i += 2) sum += image[i] | (i + 1 < image.size() ? image[i + 1] << 8 : 0);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}

TEST(ProductStamp, TheValuesReadBackThroughTheResourceDirectory) {
  const Bytes original = Image(LauncherResources(), 1);
  Bytes image = original;
  vxpack::stampProduct(image, Brightmoor());

  const auto slot = Find(image, 10, PRODUCT_BLOCK_NAME, 0);
  ASSERT_TRUE(slot);
  ASSERT_EQ(slot->size, uint32_t{PRODUCT_BLOCK_CAPACITY});
  const Bytes block = Span(image, *slot);
  // Eight bytes, so the zero behind the seven characters is compared too.
  EXPECT_EQ(std::memcmp(block.data(), "VXPROD1", 8), 0);
  double version;
  std::memcpy(&version, &block[8], sizeof version);
  EXPECT_EQ(version, 2.05);
  // Four single texts, nine warning files and seven notes make 20; the version is not among them,
  // being stored as a number.
  const std::vector<std::string> expected = {"Brightmoor",
                                             "Halvane Works",
                                             "",
                                             "BM_exe",
                                             "bmcore.dll",
                                             "bmshell.dll",
                                             "bmnet.dll",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "First \x80.",
                                             std::string(400, 'n'),
                                             "",
                                             "",
                                             "",
                                             "",
                                             ""};
  EXPECT_EQ(Texts(block), expected);
  // Zero behind the last text, up to the capacity.
  size_t end = PRODUCT_BLOCK_TEXTS_OFFSET;
  for (const std::string& t : expected) end += t.size() + 1;
  for (size_t i = end; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;

  // Only the block and the checksum changed; the checksum is the image's.
  EXPECT_EQ(Get32(image, kOpt + 64), Checksum(image));
  for (size_t i = 0; i < image.size(); ++i) {
    const bool inBlock = i >= slot->dataOffset && i < slot->dataOffset + slot->size;
    const bool inChecksum = i >= kOpt + 64 && i < kOpt + 68;
    if (!inBlock && !inChecksum) {
      ASSERT_EQ(image[i], original[i]) << "byte " << i;
    }
  }
}

TEST(ProductStamp, AnImageWithoutChecksumKeepsNone) {
  Bytes image = Image(LauncherResources(), 0);
  vxpack::stampProduct(image, Brightmoor());
  EXPECT_EQ(Get32(image, kOpt + 64), 0u);
}

TEST(ProductStamp, ALauncherWithoutTheReservedBlockIsRefused) {
  std::vector<Leaf> resources = LauncherResources();
  // The second case has the block under its name but four bytes short, so finding the name is not
  // enough.
  resources[1].data.resize(PRODUCT_BLOCK_CAPACITY - 4);
  for (const std::vector<Leaf>& leaves : {std::vector<Leaf>{resources[0], resources[2]}, resources}) {
    Bytes image = Image(leaves, 1);
    EXPECT_THROW(vxpack::stampProduct(image, Brightmoor()), std::runtime_error);
  }
}

class IconFile : public testing::Test {
 protected:
  vxtest::TempFolder temp_{"vx-stamp-icon"};
  std::filesystem::path path_ = temp_ / "icon.ico";
  void Write(const Bytes& bytes) { vxtest::writeFile(path_, std::string(bytes.begin(), bytes.end())); }
};

TEST_F(IconFile, AnIconThatFitsReplacesTheLaunchersInPlace) {
  // An exact fit, and one of 704 bytes, for which the recorded sizes have to shrink as well.
  for (uint32_t size : {kIconBytes, kIconBytes - 40}) {
    Bytes image = Image(LauncherResources(), 1);
    const Bytes picture = IconImage(size, 0x77);
    Write(IcoFile(32, 32, 1, picture));
    vxpack::Product product = Brightmoor();
    product.icon = path_;
    vxpack::stampProduct(image, product);
    const auto icon = Find(image, 3, "", 1);
    ASSERT_TRUE(icon);
    EXPECT_EQ(Span(image, *icon), picture);
    const Bytes group = Span(image, *Find(image, 14, "APPICON", 0));
    // Offset 8 in the group's entry is the picture's size, which has to agree with the icon
    // resource.
    EXPECT_EQ(Get32(group, 6 + 8), size);
    EXPECT_EQ(group[6], 32);
    EXPECT_EQ(group[6 + 12], 1);  // still the same icon
    EXPECT_EQ(Get32(image, kOpt + 64), Checksum(image));
  }
}

TEST_F(IconFile, AnIconThatDoesNotFitOrIsNotOne32By32ImageIsRefused) {
  // The 100-byte pictures would fit the slot, so size is not what those cases are refused for. The
  // cut file places its image at 22 to 122 but has only 60 bytes.
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {"larger than the slot", IcoFile(32, 32, 1, IconImage(2216, 1)), "the image has 2216 bytes; the launcher's icon holds 744"},
      {"two images", IcoFile(32, 32, 2, IconImage(100, 1)), "one 32 x 32 image"},
      {"16 x 16", IcoFile(16, 16, 1, IconImage(100, 1)), "one 32 x 32 image"},
      {"no icon", Bytes(100, 'x'), "not an .ico file"},
      {"image past the end", [] { Bytes f = IcoFile(32, 32, 1, IconImage(100, 1)); f.resize(60); return f; }(),
       "past the end"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Write(c.file);
    Bytes image = Image(LauncherResources(), 1);
    vxpack::Product product = Brightmoor();
    product.icon = path_;
    try {
      vxpack::stampProduct(image, product);
      ADD_FAILURE() << c.name << ": taken";
    } catch (const vxpack::ProductError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
  vxpack::Product missing = Brightmoor();
  missing.icon = path_.string() + ".absent";
  Bytes image = Image(LauncherResources(), 1);
  EXPECT_THROW(vxpack::stampProduct(image, missing), vxpack::ProductError);
}

}  // namespace
