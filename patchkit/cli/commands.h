// One function per patchkit command; each returns its exit code (cli/exit_codes.h).
#pragma once
#include <string>
#include <vector>

namespace vxcli {

using Args = std::vector<std::string>;  // the words after the command's name

int runBuild(const Args& args);
int runInfo(const Args& args);
int runApply(const Args& args);
int runVerify(const Args& args);

// The help of one command, or of the whole program for an empty name; empty if there is none.
std::string helpText(const std::string& command);

}  // namespace vxcli
