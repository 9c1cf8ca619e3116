// patchkit.exe's refusals with Windows paths, under Wine: names in another case, a trailing
// backslash, forward slashes and ".\" all name the same folder, so none of them slips past.
#include <gtest/gtest.h>

#include <windows.h>

#include "temp_tree.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;

// patchkit.exe sits beside this test program.
std::wstring patchkitExe() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (fs::path(std::wstring(self, n)).parent_path() / L"patchkit.exe").wstring();
}

// Runs patchkit with `args` in `folder`; returns its exit code.
DWORD runPatchkit(const fs::path& folder, const std::wstring& args) {
  std::wstring line = L"\"" + patchkitExe() + L"\" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.wstring().c_str(), &startup,
                      &process))
    return DWORD(-1);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(PatchkitOnWindowsPaths, RefusesEverySpellingOfAnInput) {
  TempTree dir;
  dir.file("v1/data/level.dat", "one");
  dir.file("v2/data/level.dat", "two");
  dir.file("t1/data/level.dat", "one");
  auto v1Before = snapshot(dir / "v1");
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
    EXPECT_EQ(runPatchkit(dir.root(), args), c.status) << std::string(args.begin(), args.end());
  }
  EXPECT_EQ(snapshot(dir / "v1"), v1Before);
  EXPECT_FALSE(fs::exists(dir / "y.vxp"));
  EXPECT_EQ(snapshot(dir / "t1"), snapshot(dir / "v2"));
}

}  // namespace
}  // namespace vxtest
