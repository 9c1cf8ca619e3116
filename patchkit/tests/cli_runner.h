// Runs the patchkit program as a release script would: a shell command line, its exit status and
// what it printed on each stream.
#pragma once
#include <string>

#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace vxtest {

struct Outcome {
  int status;
  std::string out, err;
};

// Runs `line` with /bin/sh, its output kept in files of `dir`.
Outcome shell(const TempFolder& temp, const std::string& line);
// Runs patchkit with `args` (a shell-quoted word list).
Outcome patchkit(const TempFolder& temp, const std::string& args);

// Text or a path as one shell word.
std::string shellWord(const std::string& text);
inline std::string shellWord(const std::filesystem::path& path) { return shellWord(path.string()); }

bool contains(const std::string& text, const std::string& part);

}  // namespace vxtest
