/*
 * Converts text between Windows-1252 and UTF-8, one character at a time. Both directions share the
 * table for bytes 0x80 to 0x9F: decoding indexes it, encoding searches it, and every other byte
 * equals its code point. Encoding stops at the first character it cannot map, leaving in `out`
 * what came before.
 */
#include "packaging/windows_1252.h"

#include <cstdint>
#include <cstdio>

#include "patchformat/utf8.h"

namespace vxpack {
namespace {

// The code points of bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined. The other
// bytes above 0x7F stand for U+00A0 to U+00FF.
constexpr uint16_t kHighRow[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

int ToByte(long code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  // U+20AC sits at index 0 and gives 0x80; U+0081 is nowhere in the table and gives -1.
  for (int k = 0; k < 32; ++k)
    if (kHighRow[k] != 0 && kHighRow[k] == code) return 0x80 + k;
  return -1;
}

}  // namespace

std::string windows1252ToUtf8(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would miss the range test.
    const uint8_t byte = static_cast<uint8_t>(c);
    const uint32_t code = byte >= 0x80 && byte < 0xA0 ? kHighRow[byte - 0x80] : byte;
    vxpatch::appendUtf8(out, code ? code : 0xFFFD);
  }
  return out;
}

bool utf8ToWindows1252(const std::string& utf8, std::string& out, std::string& problem) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    // The call advances `i`; the loop has no step of its own.
    const long code = vxpatch::decodeUtf8(utf8, i);
    if (code < 0) {
      problem = "is not UTF-8 text";
      return false;
    }
    const int byte = ToByte(code);
    if (byte < 0) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      problem = std::string("holds the character ") + name + ", which Windows-1252 does not have";
      return false;
    }
    out += static_cast<char>(byte);
  }
  return true;
}

}  // namespace vxpack
