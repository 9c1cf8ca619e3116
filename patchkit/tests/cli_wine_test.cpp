// patchkit.exe's refusals with Windows paths, under Wine: names in another case, a trailing
// backslash, forward slashes and ".\" all name the same folder, so none of them slips past.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <vector>

#include "patchkit_exe.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;

// Runs patchkit with the words of `args` in `folder`; returns its exit code.
DWORD runPatchkit(const fs::path& folder, const std::wstring& args) {
  std::vector<std::wstring> words;
  std::wistringstream in(args);
  for (std::wstring word; in >> word;) words.push_back(word);
  return runPatchkitExe(words, folder.wstring()).exitCode;
}

TEST(PatchkitOnWindowsPaths, RefusesEverySpellingOfAnInput) {
  TempFolder temp;
  writeFile(temp / "v1/data/level.dat", "one");
  writeFile(temp / "v2/data/level.dat", "two");
  writeFile(temp / "t1/data/level.dat", "one");
  auto v1Before = readTree(temp / "v1");
  struct Case {
    const wchar_t* args;
    DWORD status;
  } cases[] = {
      {L"build --old v1 --old V1\\ --new v2 --out y.vxp", 8},
      {L"build --old v1 --new .\\v1 --out y.vxp", 8},
      {L"build --old v1 --new v2 --out V1\\DATA\\x.vxp", 8},
      {L"build --old v1 --new v2 --out v1/data/x.vxp", 8},
      {L"build --old v1 --new v2 --out u.vxp", 0},
      {L"build --old v1 --new v2 --out U.VXP", 8},
      {L"build --old v1 --new v2 --out u.vxp --force", 0},
      {L"verify u.vxp V1\\", 11},
      {L"verify u.vxp v2", 0},
      {L"apply u.vxp t1", 0},
      {L"verify u.vxp t1", 0},
  };
  for (const Case& c : cases) {
    std::wstring args = c.args;
    EXPECT_EQ(runPatchkit(temp.path(), args), c.status) << std::string(args.begin(), args.end());
  }
  EXPECT_EQ(readTree(temp / "v1"), v1Before);
  EXPECT_FALSE(fs::exists(temp / "y.vxp"));
  EXPECT_EQ(readTree(temp / "t1"), readTree(temp / "v2"));
}

}  // namespace
}  // namespace vxtest
