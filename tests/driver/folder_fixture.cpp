/*
 * Creates folders, tests for files and turns a folder tree into text that can be compared before
 * and after a run. The listing writes one line for each node from vxtest::readTree, with a file's
 * contents reduced to its size and a 64-bit FNV-1a hash. A folder that cannot be created throws,
 * while a missing one is merely described as such.
 */
#include "driver/folder_fixture.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "tests/support/folder_tree.h"

namespace vxdriver {

namespace {

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

void createFolder(const std::string& path) {
  // The search starts at index 3, past a drive prefix, so for C:\a\b the loop creates C:\a first
  // and then, when no backslash is left, C:\a\b.
  for (size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
    const std::string part = path.substr(0, at);
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot create the folder " + part);
    if (at == std::string::npos) break;
  }
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string temporaryFolder() {
  char path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof path, path);
  return std::string(path, length);
}

std::string describeFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "(missing)\n";
  std::string out;
  for (const auto& [treePath, node] : vxtest::readTree(path)) {
    std::string name = treePath;
    std::replace(name.begin(), name.end(), '/', '\\');  // named as Windows shows them
    if (node.folder) {
      out += name + "\\\n";
      continue;
    }
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(node.content)));
    out += name + " " + std::to_string(node.content.size()) + " " + hash + (node.readOnly ? " read-only" : "") + "\n";
  }
  return out;
}

}  // namespace vxdriver
