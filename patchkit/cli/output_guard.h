// patchkit never overwrites what it reads: checks on a command's paths before any work is done.
// Paths are compared as the file system resolves them (links, "..", another spelling of a name).
#pragma once
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace vxcli {

// A command refused because of the paths it was given (exit code kExitRefused).
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws Refused when two old folders are one folder, or an old one is the new one.
void refuseRepeatedFolders(const std::vector<std::filesystem::path>& olds, const std::filesystem::path& newer);

struct Outputs {
  std::vector<std::filesystem::path> files;    // what the command writes: refused when it exists
                                               // and force is off
  std::vector<std::filesystem::path> scratch;  // what it makes and removes again on its way
  bool force = false;
};

// Throws Refused when an output or scratch path is an input or lies inside an input folder, or
// when two outputs are one path; then when an output file exists and force is off.
void refuseOverwriting(const std::vector<std::filesystem::path>& inputs, const Outputs& outputs);

}  // namespace vxcli
