#include "patchkit_exe.h"
#include "tests/support/test_program.h"

#include <chrono>
#include <cstdio>

namespace vxtest {
namespace {

// One argument in quotes, read back as it is by the command-line parsing of the C runtime: a run of
// backslashes is doubled before a quote only (so a trailing backslash stays one, quote and all).
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

}  // namespace

ExeRun runPatchkitExe(const std::vector<std::wstring>& args, const std::wstring& workingFolder) {
  std::wstring line = quoted(vxtest::besideTestProgram(L"patchkit.exe").wstring());
  for (const std::wstring& a : args) line += L" " + quoted(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ExeRun run;
  auto start = std::chrono::steady_clock::now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi)) {
    // The exit code alone cannot tell a start that failed from a run that failed.
    std::fprintf(stderr, "patchkit.exe did not start: error %lu\n", static_cast<unsigned long>(GetLastError()));
    return run;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

}  // namespace vxtest
