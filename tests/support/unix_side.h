// What only the unix side of Wine can put into a folder: symbolic links, which Wine shows in place
// of Windows links and junctions (its CreateSymbolicLinkW makes nothing), and FIFOs. Wine starts a
// unix program named by its Z: path like any other.
#pragma once
#include <string>

namespace vxtest {

std::string unixPath(const std::wstring& windowsPath);
// Runs `command` with /bin/sh and returns once it has finished; throws when it fails.
void runUnixShell(const std::string& command);
// A symbolic link at `at` holding `target` as it is (relative to the link's folder, or absolute).
void plantLink(const std::wstring& at, const std::string& target);
void plantFifo(const std::wstring& at);

// Removes a folder tree on the unix side, where links are removed and never followed (the wide
// API under Wine removes what a link points to). Also at the end of its scope.
class UnixRemoval {
 public:
  explicit UnixRemoval(std::wstring path) : path_(std::move(path)) {}
  ~UnixRemoval();
  UnixRemoval(const UnixRemoval&) = delete;
  UnixRemoval& operator=(const UnixRemoval&) = delete;

 private:
  std::wstring path_;
};

}  // namespace vxtest
