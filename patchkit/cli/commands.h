// One function per patchkit command; each returns its exit code (cli/exit_codes.h).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vxcli {

using Args = std::vector<std::string>;  // the words after the command's name

int runBuild(const Args& args);
int runInfo(const Args& args);
int runApply(const Args& args);
int runVerify(const Args& args);
int runPackage(const Args& args);

// Writes the update .exe from a launcher and a patch file; returns the exit code.
int writeUpdateExe(const std::filesystem::path& launcher, const std::filesystem::path& patch,
                   const std::filesystem::path& out);

// The help of one command, or of the whole program for an empty name; empty if there is none.
std::string helpText(const std::string& command);

}  // namespace vxcli
