// The product carries the engine DLL it was built with as its engine image resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/folder_tree.h"
#include "tests/support/test_program.h"

namespace {

TEST(EngineImage, HoldsTheEngineDllBehindItsLength) {
  HMODULE launcher =
      LoadLibraryExA(vxtest::besideTestProgram(LAUNCHER_EXE_NAME).string().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(launcher, nullptr);
  // Looked up without a language, as the loader does, and stored as 1033.
  HRSRC found = FindResourceA(launcher, MAKEINTRESOURCEA(19274), MAKEINTRESOURCEA(20530));
  ASSERT_NE(found, nullptr);
  EXPECT_NE(FindResourceExA(launcher, MAKEINTRESOURCEA(20530), MAKEINTRESOURCEA(19274),
                            MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
            nullptr);
  DWORD size = SizeofResource(launcher, found);
  auto bytes = static_cast<const unsigned char*>(LockResource(LoadResource(launcher, found)));
  ASSERT_GE(size, 4u);
  DWORD length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
  EXPECT_EQ(size, length + 4);

  const std::string expected = vxtest::readFile(vxtest::besideTestProgram(ENGINE_DLL_NAME).string());
  ASSERT_EQ(length, expected.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 4), length), expected)
      << "the image differs from the DLL";
  EXPECT_EQ(bytes[4], 'M');
  EXPECT_EQ(bytes[5], 'Z');
  FreeLibrary(launcher);
}

}  // namespace
