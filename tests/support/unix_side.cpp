/*
 * Runs shell commands on the Unix side from a Windows process under Wine. Windows paths are turned
 * into Unix names, put in single quotes and built into a command; links, FIFOs and tree removal
 * all go through the same shell runner. That runner starts /bin/sh without keeping its handles and
 * learns the outcome from a mark file alone.
 */
#include "tests/support/unix_side.h"

#include <windows.h>

#include <stdexcept>

namespace vxtest {

namespace {

// Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string unixPath(const std::wstring& windowsPath) {
  using Convert = char*(__cdecl*)(const wchar_t*);
  // Only Wine's kernel32 exports this function, so a null pointer means real Windows. The lookup
  // is done once.
  static const auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) throw std::runtime_error("not running under Wine");
  char* name = convert(windowsPath.c_str());
  if (!name) throw std::runtime_error("no unix name");
  std::string result = name;
  // The name was allocated on the process heap for the caller, so it is copied first and then
  // freed.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

void runUnixShell(const std::string& command) {
  // Wine does not report a unix program's end to its waiters, so the command leaves a mark that is
  // waited for instead: "ok" or "failed".
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  static unsigned counter = 0;
  const std::wstring mark = std::wstring(temp) + L"vxengine-unix-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++counter);
  const std::string unixMark = unixPath(mark);
  // The answer goes to a .part file that is then renamed, so the mark appears under its own name
  // only when complete; the wait below could otherwise read an empty file.
  const std::string script = "if " + command + "; then echo ok > " + quoted(unixMark) + ".part; else echo failed > " +
                             quoted(unixMark) + ".part; fi; mv " + quoted(unixMark) + ".part " + quoted(unixMark);
  // The script stands between double quotes on the command line, and one inside it would end the
  // argument early.
  if (script.find('"') != std::string::npos) throw std::runtime_error("a command with double quotes");
  std::string line = "/bin/sh -c \"" + script + "\"";
  std::wstring wide(line.begin(), line.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    throw std::runtime_error("cannot start /bin/sh");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Gives up after 30000 sleeps of nominally 1 ms. The open below then fails, the answer stays
  // empty and the command counts as failed.
  for (int i = 0; i < 30000 && GetFileAttributesW(mark.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(1);
  HANDLE file = CreateFileW(mark.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char answer[8] = {};
  DWORD got = 0;
  if (file != INVALID_HANDLE_VALUE) {
    ReadFile(file, answer, sizeof answer - 1, &got, nullptr);
    CloseHandle(file);
    DeleteFileW(mark.c_str());
  }
  if (std::string(answer, got) != "ok\n") throw std::runtime_error("unix command failed: " + command);
}

void plantLink(const std::wstring& at, const std::string& target) {
  runUnixShell("ln -s " + quoted(target) + " " + quoted(unixPath(at)));
}

void plantFifo(const std::wstring& at) { runUnixShell("mkfifo " + quoted(unixPath(at))); }

UnixRemoval::~UnixRemoval() {
  // An exception leaving a destructor ends the program, so a failed removal is dropped here.
  try {
    runUnixShell("rm -rf " + quoted(unixPath(path_)));
  } catch (const std::exception&) {
  }
}

}  // namespace vxtest
