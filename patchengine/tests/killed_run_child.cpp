// Runs the engine like the launcher and dies on the spot, as under the task manager, at the n-th
// callback call with the given identifier: killed_run_child UPDATE.exe GAME_FOLDER IDENTIFIER N
#include <windows.h>

#include <cstdlib>
#include <string>

#include "patchengine/tests/update_exe.h"

namespace {

DWORD killAt = 0;
long remaining = 0;
char emptyAnswer[] = "";

void* __stdcall dieAtTheChosenCall(DWORD identifier, void*) {
  if (identifier == killAt && --remaining == 0) TerminateProcess(GetCurrentProcess(), 99);
  return emptyAnswer;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  killAt = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
  remaining = std::wcstol(argv[4], nullptr, 10);
  std::string line = engine_test::engineCommandLine(argv[1], argv[2]);
  // Reaching the end means the chosen call never came.
  return static_cast<int>(engine_test::callEngine(line.c_str(), &dieAtTheChosenCall)) == 0 ? 3 : 4;
}
