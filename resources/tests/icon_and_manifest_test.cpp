/*
 * Checks the icon and the manifest compiled into the running test program itself, with no window
 * shown. Both tests fetch raw resource bytes through one lookup fixed to US English, so a resource
 * stored under another language counts as missing. The icon test follows the group directory to
 * the image it names, while the manifest test searches the text for the elevation level and the
 * system identifiers.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

const WORD US_ENGLISH = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

#pragma pack(push, 2)
// Two-byte packing matches the stored layout: an entry takes 14 bytes and the first starts at
// offset 6, where default alignment would give 16 and 8.
struct IconGroupEntry {
  BYTE width, height, colourCount, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct IconGroup {
  WORD reserved, type, count;
  IconGroupEntry entries[1];
};
#pragma pack(pop)

// Gives null when nothing is found and then leaves size untouched. The memory belongs to the
// loaded module, so callers don't free it.
const void* Resource(const char* type, const char* name, DWORD* size = nullptr) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceExA(module, type, name, US_ENGLISH);
  if (found == nullptr) return nullptr;
  if (size != nullptr) *size = SizeofResource(module, found);
  return LockResource(LoadResource(module, found));
}

TEST(AppIcon, IsOne32By32ImageIn16Colours) {
  auto group = static_cast<const IconGroup*>(Resource(MAKEINTRESOURCEA(14), "APPICON"));
  ASSERT_NE(group, nullptr) << "no icon group APPICON in language 1033";
  EXPECT_EQ(group->type, 1);
  ASSERT_EQ(group->count, 1);
  const IconGroupEntry& entry = group->entries[0];
  EXPECT_EQ(entry.width, 32);
  EXPECT_EQ(entry.height, 32);
  EXPECT_EQ(entry.colourCount, 16);
  EXPECT_EQ(entry.bitCount, 4);

  auto image = static_cast<const BITMAPINFOHEADER*>(Resource(MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(entry.id)));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->biWidth, 32);
  EXPECT_EQ(image->biHeight, 64);  // the colour image and its mask
  EXPECT_EQ(image->biBitCount, 4);
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "APPICON"), nullptr);
}

TEST(Manifest, AsksForElevationAndNamesTheSupportedSystems) {
  DWORD size = 0;
  auto text = static_cast<const char*>(Resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), &size));
  ASSERT_NE(text, nullptr) << "no manifest resource 1 in language 1033";
  // Built from pointer and size because resource data needn't end in a zero.
  std::string manifest(text, size);
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
  for (const char* system : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                             "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                             "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    EXPECT_NE(manifest.find(std::string("{") + system + "}"), std::string::npos) << system;
  }
}

}  // namespace
