/*
 * Checks how the end of a PE image is worked out from its headers, and how a patch behind that end
 * is found and written. The layout tests edit single header fields of the 0x800-byte image from
 * MakeImage and pass the bytes to readPeLayout or findCarriedPatch. The update tests put a
 * launcher and a patch into a temporary folder, run writeUpdateExe on them and read the result
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "packaging/carried_patch.h"
#include "packaging/pe_layout.h"
#include "packaging/tests/minimal_pe_image.h"
#include "packaging/update_exe.h"
#include "patchformat/patch_error.h"
#include "patchformat/patch_reader.h"
#include "patchformat/patch_writer.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace vxtest;

// Fills data directory 4, the certificate table; the directories start 96 bytes into a PE32
// optional header and take 8 bytes each. Unlike the other directories, this one holds a file
// offset instead of an RVA.
void Sign(Bytes& b, uint32_t offset, uint32_t size) {
  Put32(b, kOpt + 96 + 4 * 8, offset);
  Put32(b, kOpt + 96 + 4 * 8 + 4, size);
}

vxpack::PeLayout Layout(Bytes b) {
  vxpatch::MemoryByteSource source(std::move(b));
  return vxpack::readPeLayout(source);
}

TEST(PeLayout, FindsTheEndOfTheImageAndTheCertificateTable) {
  Bytes b = MakeImage();
  vxpack::PeLayout plain = Layout(b);
  EXPECT_EQ(plain.machine, 0x14c);
  EXPECT_FALSE(plain.pe32Plus);
  // The last section starts at 0x600 and has 0x200 bytes, which gives 0x800.
  EXPECT_EQ(plain.imageEnd, 0x800u);
  EXPECT_EQ(plain.certificateOffset, 0u);

  b.resize(0x900);  // 0x80 bytes of patch data, then a certificate table
  Sign(b, 0x880, 0x80);
  vxpack::PeLayout signed_ = Layout(b);
  EXPECT_EQ(signed_.imageEnd, 0x800u);
  EXPECT_EQ(signed_.certificateOffset, 0x880u);
  EXPECT_EQ(signed_.certificateSize, 0x80u);
  vxpatch::MemoryByteSource source(b);
  auto region = vxpack::findCarriedPatch(source);
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->offset, 0x800u);
  // The patch ends where the certificate table starts, not at the file's end of 0x900.
  EXPECT_EQ(region->end, 0x880u);
}

TEST(PeLayout, CountsASymbolTableLeftBehindTheSections) {
  Bytes b = MakeImage();
  // A symbol record has 18 bytes, and the string table's own length field is part of its 14, so
  // the image ends at 0x800 + 36 + 14 = 0x832.
  b.resize(0x800 + 2 * 18 + 14);  // two symbols, then a string table of 14 bytes
  Put32(b, kPe + 12, 0x800);
  Put32(b, kPe + 16, 2);
  Put32(b, 0x800 + 2 * 18, 14);
  EXPECT_EQ(Layout(b).imageEnd, b.size());
  b.push_back(0);  // what follows the string table is data behind the image
  vxpatch::MemoryByteSource source(b);
  EXPECT_EQ(vxpack::findCarriedPatch(source)->offset, b.size() - 1);
}

TEST(PeLayout, RefusesDamagedHeaders) {
  // The bounds cases in numbers: the second section would end at 0x10600, the certificate at 0x980
  // in a file of 0x900, and one symbol at 0x7f0 reaches to 0x802.
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
  } cases[] = {
      {"no MZ", [](Bytes& b) { b[0] = 'X'; }},
      {"PE offset past the end", [](Bytes& b) { Put32(b, 0x3c, 0x7ffffff0); }},
      {"no PE signature", [](Bytes& b) { b[kPe + 2] = 1; }},
      {"unknown optional magic", [](Bytes& b) { Put16(b, kOpt, 0x999); }},
      {"optional header too short", [](Bytes& b) { Put16(b, kPe + 20, 40); }},
      {"section past the end", [](Bytes& b) { Put32(b, kSections + 40 + 16, 0x10000); }},
      {"section table past the end", [](Bytes& b) { Put16(b, kPe + 6, 0xffff); }},
      {"certificate inside the image", [](Bytes& b) { b.resize(0x900), Sign(b, 0x700, 0x80); }},
      {"certificate past the end", [](Bytes& b) { b.resize(0x900), Sign(b, 0x880, 0x100); }},
      {"truncated", [](Bytes& b) { b.resize(0x30); }},
      {"symbol table past the end", [](Bytes& b) { Put32(b, kPe + 12, 0x7f0), Put32(b, kPe + 16, 1); }},
  };
  for (const Case& c : cases) {
    Bytes b = MakeImage();
    c.damage(b);
    EXPECT_THROW(Layout(b), vxpack::NotAPortableExecutable) << c.what;
  }
}

TEST(PeLayout, AnImageWithNothingBehindItHoldsNoPatch) {
  vxpatch::MemoryByteSource image(MakeImage());
  EXPECT_FALSE(vxpack::findCarriedPatch(image).has_value());
  // readPeLayout throws for such bytes, but findCarriedPatch answers with no region.
  vxpatch::MemoryByteSource notAnImage(Bytes(0x900, 'x'));
  EXPECT_FALSE(vxpack::findCarriedPatch(notAnImage).has_value());
}

TEST(PeLayout, PrefixStopsReadsAtItsEnd) {
  vxpatch::MemoryByteSource whole(Bytes{1, 2, 3, 4, 5, 6});
  vxpack::ByteSourcePrefix prefix(whole, 4);
  EXPECT_EQ(prefix.size(), 4u);
  uint8_t out[4] = {};
  prefix.readAt(1, out, 3);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{2, 3, 4}));
  // The bytes at 2 to 4 exist in the whole source, but the prefix ends before byte 4.
  EXPECT_THROW(prefix.readAt(2, out, 3), vxpatch::PatchError);
  // A start behind the end is refused even when no byte is asked for.
  EXPECT_THROW(prefix.readAt(5, out, 0), vxpatch::PatchError);
}

class UpdateExe : public ::testing::Test {
 protected:
  vxtest::TempFolder temp{"vx-update-exe"};

  std::filesystem::path Write(const char* name, const Bytes& b) {
    vxtest::writeFile(temp / name, std::string(b.begin(), b.end()));
    return temp / name;
  }
  // A complete patch container with one old release, one new one and a callback that writes no
  // data.
  Bytes EmptyPatch() {
    vxpatch::Manifest manifest;
    manifest.oldReleases = {"old"};
    manifest.newRelease = "new";
    std::ostringstream out;
    vxpatch::writePatch(
        manifest, [](uint32_t, vxcodec::OutputStream&) {}, out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
  }
};

TEST_F(UpdateExe, IsTheLauncherFollowedByThePatch) {
  const Bytes image = MakeImage(), patch = EmptyPatch();
  vxpack::writeUpdateExe(Write("launcher.exe", image), Write("p.vxp", patch), temp / "update.exe");
  vxpatch::FileByteSource exe(temp / "update.exe");
  ASSERT_EQ(exe.size(), image.size() + patch.size());
  EXPECT_EQ(vxpack::findCarriedPatch(exe)->offset, image.size());
  vxpatch::PatchReader reader(exe, image.size());
  EXPECT_EQ(reader.totalLength(), patch.size());
  EXPECT_FALSE(std::filesystem::exists(temp / "update.exe.partial"));
}

TEST_F(UpdateExe, RefusesWhatWouldNotMakeAWorkingUpdate) {
  const Bytes patch = EmptyPatch();
  Bytes signedImage = MakeImage();
  signedImage.resize(0x880);
  // The table sits exactly at the image's end, so the layout itself is valid and the refusal has
  // to come from the check for a signature.
  Sign(signedImage, 0x800, 0x80);
  Bytes packaged = MakeImage();
  packaged.push_back(1);
  Bytes damaged = patch;
  // One flipped bit keeps the length right, so the contents have to be checked to notice it.
  damaged[damaged.size() / 2] ^= 1;
  Bytes trailing = patch;
  trailing.push_back(0);
  struct Case {
    const char* what;
    Bytes launcher, patch;
  } cases[] = {
      {"signed launcher", signedImage, patch},
      {"launcher with data behind its image", packaged, patch},
      {"not a PE", Bytes(100, 'x'), patch},
      {"damaged patch", MakeImage(), damaged},
      {"bytes behind the patch", MakeImage(), trailing},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(vxpack::writeUpdateExe(Write("l.exe", c.launcher), Write("p.vxp", c.patch), temp / "u.exe"),
                 std::runtime_error)
        << c.what;
    EXPECT_FALSE(std::filesystem::exists(temp / "u.exe")) << c.what;
  }
}

}  // namespace
