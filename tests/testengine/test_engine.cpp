// A stand-in patch engine for the launcher's tests, never shipped: it makes the callback calls that
// a script behind the launcher image asks for and logs what the launcher handed over and answered.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/patch_engine.h"
#include "engine_script.h"

namespace {

// Appends lines to the script's log file. With an empty path, or when the file cannot be opened,
// Line does nothing, so callers need no check of their own.
class Log {
 public:
  // Append access puts each write at the end of the file, and OPEN_ALWAYS keeps what is there, so
  // several runs can add to one log. Sharing lets a test read it meanwhile.
  explicit Log(const std::string& path)
      : file_(path.empty() ? INVALID_HANDLE_VALUE
                           : CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Log() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Each line goes out at once, so a test can read the log while the engine still runs.
  void Line(const std::string& line) {
    if (file_ == INVALID_HANDLE_VALUE) return;
    std::string out = line + "\r\n";
    DWORD written;
    WriteFile(file_, out.data(), DWORD(out.size()), &written, nullptr);
  }

 private:
  HANDLE file_;
};

// Two digits a byte, so line ends and bytes above 127 cannot break up a log line.
std::string Hex(const char* bytes, size_t length) {
  std::string out;
  char pair[3];
  for (size_t i = 0; i < length; ++i) {
    // The step through unsigned char keeps a negative char from being sign-extended: byte 0xE9
    // must print as e9, not ffffffe9.
    snprintf(pair, sizeof pair, "%02x", unsigned(static_cast<unsigned char>(bytes[i])));
    out += pair;
  }
  return out;
}

std::string Number(unsigned long value) { return std::to_string(value); }

// The executable named between the first pair of quotes after "/z ".
bool ExecutableFromCommandLine(const char* commandLine, std::string& path) {
  // For /z "C:\a b\setup.exe" and whatever follows, the path is C:\a b\setup.exe. Any other
  // beginning, or a missing closing quote, gives false.
  if (strncmp(commandLine, "/z \"", 4) != 0) return false;
  const char* end = strchr(commandLine + 4, '"');
  if (!end) return false;
  path.assign(commandLine + 4, end);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  // Sharing everything lets the open succeed beside handles that others hold for writing or
  // deleting.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  content.resize(size);
  DWORD got = 0;
  // An empty file succeeds without a read; a read that brings fewer bytes than the size is a
  // failure.
  bool ok = size == 0 || (ReadFile(file, &content[0], size, &got, nullptr) && got == size);
  CloseHandle(file);
  return ok;
}

std::string OwnPath() {
  HMODULE self = nullptr;
  // The function's own address finds the module that holds this code; a null module would name the
  // process's executable instead. The reference count is left alone, so there is nothing to
  // release.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnPath), &self);
  char path[MAX_PATH] = "";
  GetModuleFileNameA(self, path, MAX_PATH);
  return path;
}

// Whether anyone, this process included, could change or remove the engine's file while it runs.
void ProbeOwnFile(Log& log) {
  std::string self = OwnPath();
  log.Line("engine-path " + self);
  // Full sharing keeps this open from being refused over what it would itself deny to handles
  // already open. Nothing is written, only the access is tried.
  HANDLE writer = CreateFileA(self.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  log.Line(std::string("self-write ") + (writer == INVALID_HANDLE_VALUE ? "denied" : "allowed"));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  std::string moved = self + ".moved";
  bool renamed = MoveFileA(self.c_str(), moved.c_str());
  log.Line(std::string("self-rename ") + (renamed ? "allowed" : "denied"));
  // Puts the name back, so the probe leaves the file where it was found.
  if (renamed) MoveFileA(moved.c_str(), self.c_str());
}

// Names the answer for the log. Null is ruled out before the pointer is read as a zero-terminated
// string; anything other than empty or "Y" is logged in hex.
std::string AnswerName(const void* answer) {
  if (!answer) return "null";
  const char* text = static_cast<const char*>(answer);
  if (text[0] == '\0') return "empty";
  if (strcmp(text, "Y") == 0) return "Y";
  return "other " + Hex(text, strlen(text));
}

// Makes one scripted call; false when the answer was null.
bool CallBack(const ScriptStep& step, PatchCallback callback, Log& log) {
  // A local, writable copy, so the callback may change the text without touching the script; the
  // text-after line then shows what it left there.
  char text[1024] = "";
  unsigned short value = static_cast<unsigned short>(step.number);
  void* parameter = nullptr;
  if (step.parameter == ParameterKind::Text) {
    // Cuts the text to 1023 bytes and always ends it with a zero.
    snprintf(text, sizeof text, "%s", step.text.c_str());
    parameter = text;
  } else if (step.parameter == ParameterKind::Value16) {
    parameter = &value;
  }
  void* answer = callback(step.identifier, parameter);
  log.Line("answer " + Number(step.identifier) + " " + AnswerName(answer));
  if (step.parameter == ParameterKind::Text)
    log.Line("text-after " + Number(step.identifier) + " " + Hex(text, strlen(text)));
  return answer != nullptr;
}

// A relative path in the script names a file beside the executable that carries it.
std::string BesideExecutable(const std::string& executable, const std::string& path) {
  // A colon anywhere or a leading backslash makes the path absolute. Otherwise go.txt with
  // C:\t\setup.exe becomes C:\t\go.txt; an executable without a backslash adds no folder, as npos
  // + 1 wraps to 0.
  bool absolute = path.find(':') != std::string::npos || (!path.empty() && path[0] == '\\');
  return absolute ? path : executable.substr(0, executable.rfind('\\') + 1) + path;
}

void WaitUntilFile(const std::string& path, Log& log) {
  // 1200 waits of 50 ms come to about a minute. After that the timeout is logged and the script
  // goes on, so a test that never makes the file does not hang the engine.
  for (int i = 0; i < 1200; ++i) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    Sleep(50);
  }
  log.Line("wait-until-file timeout " + path);
}

// Runs the steps in order and returns the scripted result, unless a null answer ends the run
// early.
DWORD RunScript(const EngineScript& script, const std::string& executable, PatchCallback callback, Log& log) {
  for (const ScriptStep& step : script.steps) {
    switch (step.kind) {
      case StepKind::Call:
        // The call comes first in the condition, so it is made and logged whatever stopOnNull
        // says. A stop skips the remaining steps and the scripted result.
        if (!CallBack(step, callback, log) && script.stopOnNull) return PATCH_RESULT_ABORTED;
        break;
      case StepKind::WaitUntilFile:
        WaitUntilFile(BesideExecutable(executable, step.text), log);
        break;
      case StepKind::Touch: {
        // The handle is closed at once, since only the file's existence matters; an existing file
        // is emptied.
        HANDLE file = CreateFileA(BesideExecutable(executable, step.text).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        break;
      }
      case StepKind::ProbeSelf:
        ProbeOwnFile(log);
        break;
    }
  }
  return script.result;
}

// Results of the stand-in itself, apart from the engine's own codes.
const DWORD TEST_ENGINE_NO_SCRIPT = 0x7E01;

}  // namespace

// Reads the script from the executable named on the command line, runs it and returns its result.
// Until the script is parsed no log path is known, so a bad command line or unreadable file shows
// only in the return code.
extern "C" DWORD __stdcall PatchApply32(const char* commandLine, PatchCallback callback, DWORD wait) {
  std::string executable, content, error;
  EngineScript script;
  if (!ExecutableFromCommandLine(commandLine, executable) || !ReadWholeFile(executable, content)) {
    return TEST_ENGINE_NO_SCRIPT;
  }
  bool parsed = ParseEngineScript(content, script, error);
  // Opened even when parsing failed: a log line ahead of the bad line has already set the path,
  // and the error can be written there.
  Log log(script.logPath);
  if (!parsed) {
    log.Line("script-error " + error);
    return TEST_ENGINE_NO_SCRIPT;
  }
  // In hex, so the test can compare the exact bytes, quotes and code-page characters included.
  log.Line("cmdline " + Hex(commandLine, strlen(commandLine)));
  log.Line("wait " + Number(wait));
  DWORD result = RunScript(script, executable, callback, log);
  log.Line("return " + Number(result));
  return result;
}
