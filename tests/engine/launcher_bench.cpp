// Benchmark, not a test: one update through the real update program, driven like a player (Proceed,
// then OK in the result box), of the game folder holding GAME.exe (registered here as installed).
// Prints the time from Proceed to the result box and the update process's peak memory, read while
// that box is up.
// Usage: launcher_bench UPDATE.exe GAME.exe
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "dialogs/dialog_ids.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: launcher_bench UPDATE.exe GAME.exe\n");
    return 2;
  }
  try {
    const std::string product = "SOFTWARE\\Quorvane\\Vantorix";
    vxdriver::writeString(HKEY_LOCAL_MACHINE, product, "FTP", "NYYHNF51");
    vxdriver::writeString(HKEY_LOCAL_MACHINE, product, "EXE", "VX_exe");
    vxdriver::createKey(HKEY_LOCAL_MACHINE, product + "\\1.0");
    vxdriver::writeString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VX_exe", "",
                          argv[2]);
    vxdriver::ChildProcess update(argv[1]);
    HWND intro = vxdriver::waitForTopLevelWindow(vxdriver::dialogWithControl(update.processId(), IDC_PROCEED));
    if (!intro) throw std::runtime_error("the release notes did not appear");
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    vxdriver::postCommand(intro, IDC_PROCEED);
    HWND box = vxdriver::waitForMessageBox(update.processId(), 30 * 60 * 1000);
    QueryPerformanceCounter(&end);
    if (!box) throw std::runtime_error("no result box");
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, update.processId());
    if (!process || !K32GetProcessMemoryInfo(process, &memory, sizeof(memory)))
      throw std::runtime_error("cannot read the update's memory figures");
    CloseHandle(process);
    const std::string text = vxdriver::readMessageBox(box).text;
    vxdriver::answerMessageBox(box, IDOK);
    update.exitCodeWithin(60000);
    std::printf("\"%s\", %.2f s from Proceed to the result, update process peak working set %.1f MiB\n", text.c_str(),
                double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                memory.PeakWorkingSetSize / 1048576.0);
    return text == "Patch Successful!" ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "launcher_bench: %s\n", e.what());
    return 1;
  }
}
