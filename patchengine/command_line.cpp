#include "patchengine/command_line.h"

#include <windows.h>

#include <cstring>

#include "winio/code_page_text.h"

namespace vxengine {

using vxwinio::widenText;

namespace {

// Takes the text between the quote at `at` and the next quote; moves `at` behind the closing quote.
std::optional<std::string> takeQuoted(const std::string& line, size_t& at) {
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  size_t close = line.find('"', at + 1);
  if (close == std::string::npos || close == at + 1) return std::nullopt;
  std::string inside = line.substr(at + 1, close - at - 1);
  at = close + 1;
  return inside;
}

bool takeLiteral(const std::string& line, size_t& at, const char* literal) {
  size_t n = std::strlen(literal);
  if (line.compare(at, n, literal) != 0) return false;
  at += n;
  return true;
}

bool isAbsoluteFolder(const std::wstring& path) {
  bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
  bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
  return drive || unc;
}

// Control characters never belong in a path; they would only mean the line was damaged.
bool hasControlCharacters(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20) return true;
  return false;
}

}  // namespace

std::optional<EngineArguments> parseEngineCommandLine(const char* commandLine) {
  if (commandLine == nullptr) return std::nullopt;
  // The launcher's buffer is 520 bytes; allow generously more, but never scan without a bound.
  const size_t limit = 4 * 32768;
  size_t length = strnlen(commandLine, limit + 1);
  if (length > limit) return std::nullopt;
  std::string line(commandLine, length);

  size_t at = 0;
  if (!takeLiteral(line, at, "/z ")) return std::nullopt;
  auto file = takeQuoted(line, at);
  if (!file || !takeLiteral(line, at, " ")) return std::nullopt;
  auto folder = takeQuoted(line, at);
  if (!folder || !takeLiteral(line, at, " ") || at != line.size()) return std::nullopt;
  if (hasControlCharacters(*file) || hasControlCharacters(*folder)) return std::nullopt;

  auto wideFile = widenText(*file, CP_ACP);
  auto wideFolder = widenText(*folder, CP_OEMCP);
  if (!wideFile || !wideFolder || !isAbsoluteFolder(*wideFolder)) return std::nullopt;
  return EngineArguments{*wideFile, *wideFolder};
}

}  // namespace vxengine
