#include "driver/child_process.h"

#include <stdexcept>
#include <vector>

namespace vxdriver {

ChildProcess::ChildProcess(const std::string& exePath, const std::string& arguments) {
    job_ = CreateJobObjectA(nullptr, nullptr);
    if (!job_) throw std::runtime_error("CreateJobObject failed");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    std::string line = "\"" + exePath + "\"";
    if (!arguments.empty()) line += " " + arguments;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Suspended until it is in the job, so nothing it starts can escape the count.
    if (!CreateProcessA(exePath.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &info_)) {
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
    if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr))
        throw std::runtime_error("cannot read the job's accounting");
    return accounting.TotalProcesses;
}

std::string besideThisProgram(const std::string& fileName) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + fileName;
}

}  // namespace vxdriver
