#include "patchkit_exe.h"

#include <chrono>

namespace vxtest {
namespace {

std::wstring besideThisProgram(const std::wstring& name) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return path.substr(0, path.rfind(L'\\') + 1) + name;
}

}  // namespace

ExeRun runPatchkitExe(const std::vector<std::wstring>& args) {
  std::wstring line = L"\"" + besideThisProgram(L"patchkit.exe") + L"\"";
  for (const std::wstring& a : args) line += L" \"" + a + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ExeRun run;
  auto start = std::chrono::steady_clock::now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return run;
  WaitForSingleObject(pi.hProcess, INFINITE);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

}  // namespace vxtest
