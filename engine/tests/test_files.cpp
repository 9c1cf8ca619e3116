/*
 * Helpers that prepare a scripted engine, read back its log and list the engine files in the
 * temporary folder. A test typically takes the list before a run and compares it afterwards, so
 * files left by something else do not matter.
 */
#include "test_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tests/support/folder_tree.h"

std::string TemporaryFolder() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

void CopyWithEngineScript(const std::string& from, const std::string& to, const std::string& script) {
  std::string image = vxtest::readFile(from);
  // An empty file is treated like an unreadable one.
  if (image.empty()) throw std::runtime_error("cannot read " + from);
  vxtest::writeFile(to, image + "\n--- vx test engine script ---\n" + script);
}

std::vector<std::string> ReadLogLines(const std::string& path) {
  std::vector<std::string> lines;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return lines;
  std::istringstream in(vxtest::readFile(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string LogValue(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines) {
    // With the prefix "return ", the line "return 0" gives "0".
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return "";
}

std::vector<std::string> EngineTempFiles() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((TemporaryFolder() + "pdl*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled in the first entry, so it is stored before the next is
  // fetched.
  do names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  // Sorted so that two lists can be compared directly, whatever order the search gives.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[3];
  // Unsigned, because a negative char such as 0x82 would be widened to ffffff82.
  for (unsigned char c : bytes) {
    snprintf(pair, sizeof pair, "%02x", unsigned(c));
    out += pair;
  }
  return out;
}
