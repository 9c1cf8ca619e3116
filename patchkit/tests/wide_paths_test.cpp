// patchkit.exe itself under Wine, started through the wide API as Windows starts it: release
// folders whose names the ANSI code page cannot spell, and paths beyond 260 characters, go through
// build and apply, and the applied folder is the new release byte for byte; running out of memory
// has its own exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "patchkit_exe.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/noise.h"

namespace vxtest {
namespace {

DWORD patchkit(const std::vector<std::wstring>& args) { return runPatchkitExe(args).exitCode; }

std::string deepFolder() {
  std::string deep;
  for (int i = 0; i < 6; ++i) deep += "a folder name of some fifty characters, level " + std::to_string(i) + "/";
  return deep;
}

TEST(PatchkitWindows, WideAndLongPathsBuildAndApply) {
  struct Case {
    const wchar_t* folder;  // the releases' parent folder
    std::string files;      // where the files lie below each release (UTF-8)
  } cases[] = {
      {L"\u30b2\u30fc\u30e0\u30d5\u30a9\u30eb\u30c0", u8"\u30c7\u30fc\u30bf/"},  // Japanese
      {L"\u0418\u0433\u0440\u0430 \u0394\u03b5\u03af\u03b3\u03bc\u03b1", ""},    // Cyrillic, Greek
      {L"long", deepFolder()},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    std::wstring parent = temp.path().wstring() + L"\\" + c.folder;
    std::string body = noise(40000, 7);
    const Tree old = {{c.files + "game.dat", body},
                      {c.files + u8"\u53e4\u3044.txt", "removed in the new release"},
                      {"readme.txt", "same in both"}};
    const Tree now = {{c.files + "game.dat", body.substr(0, 20000) + "patched" + body.substr(20000)},
                      {c.files + u8"\u65b0\u3057\u3044.txt", "added in the new release"},
                      {"readme.txt", "same in both"}};
    writeTree(parent + L"\\v1", old);
    writeTree(parent + L"\\v2", now);
    writeTree(parent + L"\\installed", old);
    std::wstring patch = parent + L"\\\u66f4\u65b0.vxp";
    SCOPED_TRACE(parent.size() + c.files.size());

    ASSERT_EQ(patchkit({L"build", L"--old", parent + L"\\v1", L"--new", parent + L"\\v2", L"--out", patch}), 0u);
    ASSERT_EQ(patchkit({L"verify", patch, parent + L"\\installed"}), 11u);  // old release 1
    ASSERT_EQ(patchkit({L"verify", patch, parent + L"\\v2"}), 0u);          // the new one
    ASSERT_EQ(patchkit({L"apply", patch, parent + L"\\installed"}), 0u);
    EXPECT_EQ(readTree(parent + L"\\installed"), withParents(now));
  }
}

// A file of `size` zero bytes that takes no disk (Wine extends it sparsely), then `tail` at its end.
void sparseFile(const std::wstring& file, uint64_t size, const std::string& tail) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(size - tail.size());
  DWORD written = 0;
  EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
  EXPECT_TRUE(WriteFile(h, tail.data(), DWORD(tail.size()), &written, nullptr));
  CloseHandle(h);
}

TEST(PatchkitWindows, OutOfMemoryIsNoDamagedPatch) {
  // Two 400 MB files leave a 32-bit builder too little address space for its match index.
  if (sizeof(void*) == 8) GTEST_SKIP() << "a 64-bit builder has the address space";
  TempFolder temp;
  std::wstring root = temp.path().wstring();
  CreateDirectoryW((root + L"\\v1").c_str(), nullptr);
  CreateDirectoryW((root + L"\\v2").c_str(), nullptr);
  sparseFile(root + L"\\v1\\asset.pak", 400u << 20, "old");
  sparseFile(root + L"\\v2\\asset.pak", 400u << 20, "new");
  EXPECT_EQ(patchkit({L"build", L"--old", root + L"\\v1", L"--new", root + L"\\v2", L"--out", root + L"\\u.vxp"}), 6u);
}

}  // namespace
}  // namespace vxtest
