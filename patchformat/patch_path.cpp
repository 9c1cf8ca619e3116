/*
 * Judges the text of paths and labels and finds names that Windows would treat as one. The check
 * functions return an empty string for acceptance and a reason otherwise, so a caller passes on
 * the first non-empty answer. checkPatchPath goes from whole-path tests to decoding, then to
 * single characters, then to components, and its later loops rely on the earlier tests. Name
 * comparisons go through caseFoldKey.
 */
#include "patchformat/patch_path.h"

#include <algorithm>
#include <unordered_map>

#include "patchformat/upcase_table.h"
#include "patchformat/utf8.h"

namespace vxpatch {
namespace {

constexpr size_t kMaxPathBytes = 4096;
constexpr size_t kMaxComponentUnits = 255;  // UTF-16 units, as Windows counts a name

long upperCase(long c) {
  if (c > 0xFFFF) return c;  // a surrogate pair on Windows: never folded
  const UpcaseRun* end = kUpcaseRuns + kUpcaseRunCount;
  // Finds the first run that starts after c, so the run before it is the only candidate. This
  // needs the table sorted by first.
  const UpcaseRun* run = std::upper_bound(kUpcaseRuns, end, c, [](long v, const UpcaseRun& r) { return v < r.first; });
  if (run == kUpcaseRuns) return c;
  --run;
  // A run starting at 0x100 with stride 2 would fold 0x102 but leave 0x101, as 1 % 2 is not 0.
  if (c > run->last || (c - run->first) % run->stride != 0) return c;
  return c + run->delta;
}

std::string asciiUpper(std::string_view s) {
  std::string u(s);
  for (char& ch : u)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
  return u;
}

// Windows opens a device for these names whatever extension follows, e.g. "nul.txt" or "COM1 .log".
bool isDeviceName(std::string_view component) {
  // Without a dot, find gives npos and the whole component is the stem. "COM1 .log" gives "COM1 ",
  // then "COM1" once the blank is trimmed.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string u = asciiUpper(stem);
  if (u == "CON" || u == "PRN" || u == "AUX" || u == "NUL" || u == "CONIN$" || u == "CONOUT$") return true;
  if (u.size() >= 4 && (u.compare(0, 3, "COM") == 0 || u.compare(0, 3, "LPT") == 0)) {
    std::string_view digit = std::string_view(u).substr(3);
    // "COM1" to "COM9" match; "COM0" and "COM10" remain ordinary names.
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
    // Superscript one, two, three count as digits there too.
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
  }
  return false;
}

std::string checkComponent(std::string_view c) {
  // Must come first, since back() below is undefined on an empty view.
  if (c.empty()) return "an empty component";
  if (c == "." || c == "..") return "a component '" + std::string(c) + "'";
  if (c.back() == '.' || c.back() == ' ') return "a component ending in a dot or blank";
  if (isDeviceName(c)) return "a device name '" + std::string(c) + "'";
  return "";
}

}  // namespace

std::string checkText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // decodeUtf8 moves i past the character; the loop has no step of its own.
    long cp = decodeUtf8(text, i);
    if (cp < 0) return "invalid UTF-8";
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return "a control character";
  }
  return "";
}

std::string checkPatchPath(std::string_view path) {
  if (path.empty()) return "the path is empty";
  if (path.size() > kMaxPathBytes) return "the path is longer than 4096 bytes";
  if (path.front() == '/') return "an absolute path";
  // The loop below does not test for a negative code point, so invalid UTF-8 has to be turned away
  // here.
  std::string why = checkText(path);
  if (!why.empty()) return why;
  size_t units = 0;  // UTF-16 units of the current component
  for (size_t i = 0; i < path.size();) {
    long cp = decodeUtf8(path, i);
    if (cp == '\\') return "a backslash";
    if (cp == ':') return "a colon (drive letter or alternate data stream)";
    if (cp == '<' || cp == '>' || cp == '"' || cp == '|' || cp == '?' || cp == '*')
      return "a character Windows does not allow in names";
    // 127 characters above 0xFFFF and one below make 255 units and pass; 128 of the former make
    // 256 and fail.
    units = cp == '/' ? 0 : units + (cp >= 0x10000 ? 2 : 1);
    if (units > kMaxComponentUnits) return "a component longer than 255 characters";
  }
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    // For the last component slash is npos and substr clamps the huge length to the end. "a/" and
    // "a//b" both yield an empty component and are refused.
    std::string why = checkComponent(path.substr(start, slash - start));
    if (!why.empty()) return why;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return "";
}

std::string caseFoldKey(std::string_view path) {
  std::string key;
  key.reserve(path.size());
  for (size_t i = 0; i < path.size();) {
    size_t at = i;
    long cp = decodeUtf8(path, i);
    if (cp < 0) {  // not a valid path anyway; keep the byte so distinct inputs stay distinct
      key.push_back(path[at]);
      i = at + 1;
      continue;
    }
    appendUtf8(key, upperCase(cp));
  }
  return key;
}

bool isUpdaterName(std::string_view component) {
  static const std::string work = caseFoldKey(kWorkFolderName), lock = caseFoldKey(kLockFileName);
  // Expects a single component: a longer path ending in one of these names does not match.
  const std::string key = caseFoldKey(component);
  return key == work || key == lock;
}

std::pair<std::string, std::string> findCaseConflict(const std::vector<std::string_view>& paths) {
  std::unordered_map<std::string, std::string_view> seen;
  for (std::string_view p : paths) {
    auto [it, fresh] = seen.emplace(caseFoldKey(p), p);
    // emplace keeps the first path under a key, and exact repeats are skipped: "a", "a", "A" gives
    // the pair "a" and "A".
    if (!fresh && it->second != p) return {std::string(it->second), std::string(p)};
  }
  return {};
}

}  // namespace vxpatch
