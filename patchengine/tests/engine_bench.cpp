// Benchmark, not a test: one engine run on a real folder in this 32-bit process, timed, with the
// process's peak memory. engine_bench UPDATE.exe GAME_FOLDER
// The callback answers like the launcher and counts the calls; the result and figures go to stdout,
// the engine's errors to stderr.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "patchengine/tests/update_exe.h"

namespace {

unsigned long calls = 0;
char emptyAnswer[] = "";

void* __stdcall countCalls(DWORD identifier, void* parameter) {
  ++calls;
  if (identifier == 4) std::fprintf(stderr, "engine error: %s\n", static_cast<const char*>(parameter));
  return emptyAnswer;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: engine_bench UPDATE.exe GAME_FOLDER\n");
    return 2;
  }
  std::string line = engine_test::engineCommandLine(argv[1], argv[2]);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  DWORD result = engine_test::callEngine(line.c_str(), &countCalls);
  QueryPerformanceCounter(&end);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof(memory);
  K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  std::printf("result 0x%lx, %lu callback calls, %.2f s, peak working set %.1f MiB, peak private %.1f MiB\n",
              static_cast<unsigned long>(result), calls,
              double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart), memory.PeakWorkingSetSize / 1048576.0,
              memory.PeakPagefileUsage / 1048576.0);
  return result == 0 ? 0 : 1;
}
