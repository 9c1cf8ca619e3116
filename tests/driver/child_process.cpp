#include "driver/child_process.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace vxdriver {

// The job reports each new process on a completion port. A thread opens each one at once: the
// handle keeps the process object, and so its image name, even after the process has ended.
struct ChildProcess::StartLog {
  static constexpr ULONG_PTR kJobKey = 1, kStopKey = 2;
  HANDLE port = nullptr;
  HANDLE thread = nullptr;
  CRITICAL_SECTION lock;
  std::vector<HANDLE> processes;  // null for one that was gone before it could be opened

  StartLog() { InitializeCriticalSection(&lock); }
  ~StartLog() {
    if (thread) {
      PostQueuedCompletionStatus(port, 0, kStopKey, nullptr);
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    if (port) CloseHandle(port);
    for (HANDLE process : processes)
      if (process) CloseHandle(process);
    DeleteCriticalSection(&lock);
  }

  static DWORD WINAPI watch(void* self) {
    StartLog& log = *static_cast<StartLog*>(self);
    for (;;) {
      DWORD message = 0;
      ULONG_PTR key = 0;
      OVERLAPPED* detail = nullptr;
      if (!GetQueuedCompletionStatus(log.port, &message, &key, &detail, INFINITE) || key == kStopKey) return 0;
      if (message != JOB_OBJECT_MSG_NEW_PROCESS) continue;
      const DWORD processId = DWORD(reinterpret_cast<ULONG_PTR>(detail));
      HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
      EnterCriticalSection(&log.lock);
      log.processes.push_back(process);
      LeaveCriticalSection(&log.lock);
    }
  }

  bool start(HANDLE job) {
    port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (!port) return false;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = reinterpret_cast<void*>(kJobKey);
    association.CompletionPort = port;
    if (!SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association, sizeof association))
      return false;
    thread = CreateThread(nullptr, 0, watch, this, 0, nullptr);
    return thread != nullptr;
  }

  size_t count() {
    EnterCriticalSection(&lock);
    const size_t n = processes.size();
    LeaveCriticalSection(&lock);
    return n;
  }

  static std::string imageNameOf(HANDLE process) {
    char path[MAX_PATH];
    DWORD length = MAX_PATH;
    if (!process || !QueryFullProcessImageNameA(process, 0, path, &length)) return "?";
    std::string name(path, length);
    name.erase(0, name.find_last_of("\\/") + 1);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }
};

ChildProcess::ChildProcess(const std::string& exePath, const std::string& arguments) {
  job_ = CreateJobObjectA(nullptr, nullptr);
  if (!job_) throw std::runtime_error("CreateJobObject failed");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  starts_ = std::make_unique<StartLog>();
  if (!starts_->start(job_)) {
    CloseHandle(job_);
    throw std::runtime_error("cannot watch the job for new processes");
  }

  // Wine starts its desktop program from the first program that needs the desktop; asking for
  // the desktop here makes that this test rather than the child, so the child's job holds only
  // what the child starts.
  GetDesktopWindow();

  std::string line = "\"" + exePath + "\"";
  if (!arguments.empty()) line += " " + arguments;
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Suspended until it is in the job, so nothing it starts can escape the count.
  if (!CreateProcessA(exePath.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &info_)) {
    const DWORD error = GetLastError();
    CloseHandle(job_);
    throw std::runtime_error("cannot start " + exePath + ": error " + std::to_string(error));
  }
  if (!AssignProcessToJobObject(job_, info_.hProcess)) {
    TerminateProcess(info_.hProcess, 255);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
    CloseHandle(job_);
    throw std::runtime_error("cannot put " + exePath + " into a job");
  }
  ResumeThread(info_.hThread);
}

ChildProcess::~ChildProcess() {
  kill();
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
  CloseHandle(job_);
  starts_.reset();
}

bool ChildProcess::hasExited() const { return waitForExit(0); }

bool ChildProcess::waitForExit(DWORD timeoutMs) const {
  return WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

std::optional<DWORD> ChildProcess::exitCode() const {
  if (!hasExited()) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(info_.hProcess, &code)) return std::nullopt;
  return code;
}

std::optional<DWORD> ChildProcess::exitCodeWithin(DWORD timeoutMs) {
  if (!waitForExit(timeoutMs)) {
    kill();
    return std::nullopt;
  }
  return exitCode();
}

void ChildProcess::kill() {
  if (!hasExited()) {
    TerminateProcess(info_.hProcess, 255);
    waitForExit(5000);
  }
}

DWORD ChildProcess::processesEverStarted() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr))
    throw std::runtime_error("cannot read the job's accounting");
  return accounting.TotalProcesses;
}

std::vector<std::string> ChildProcess::programsEverStarted() const {
  // The job counts a process before its report has been read; wait for the reports to catch up.
  const DWORD total = processesEverStarted();
  if (!pollUntil([&] { return starts_->count() >= total; }))
    throw std::runtime_error("the job's reports of new processes did not arrive");
  EnterCriticalSection(&starts_->lock);
  std::vector<std::string> names;
  for (HANDLE process : starts_->processes) names.push_back(StartLog::imageNameOf(process));
  LeaveCriticalSection(&starts_->lock);
  return names;
}

std::vector<std::string> ChildProcess::programsItStarted() const {
  std::vector<std::string> names = programsEverStarted();
  if (!names.empty()) names.erase(names.begin());
  names.erase(std::remove(names.begin(), names.end(), "explorer.exe"), names.end());
  return names;
}

}  // namespace vxdriver
