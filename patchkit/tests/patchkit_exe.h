// Starts the patchkit.exe beside the test program as Windows starts a program: a wide command line,
// each argument quoted. Windows tests only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace vxtest {

struct ExeRun {
  DWORD exitCode = DWORD(-1);  // -1: it did not start
  double seconds = 0;          // wall time, for the log
};

// In `workingFolder` when one is given, else in the test program's own.
ExeRun runPatchkitExe(const std::vector<std::wstring>& args, const std::wstring& workingFolder = L"");

}  // namespace vxtest
