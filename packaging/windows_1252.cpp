#include "packaging/windows_1252.h"

#include <cstdint>
#include <cstdio>

namespace vxpack {
namespace {

// The code points of bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined. The other
// bytes above 0x7F stand for U+00A0 to U+00FF.
constexpr uint16_t kHighRow[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool Decode(const std::string& s, size_t& i, uint32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = byte(i);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > s.size()) return false;
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  i += length;
  return true;
}

int ToByte(uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int k = 0; k < 32; ++k)
    if (kHighRow[k] != 0 && kHighRow[k] == code) return 0x80 + k;
  return -1;
}

void Encode(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string windows1252ToUtf8(const std::string& text) {
  std::string out;
  for (char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    const uint32_t code = byte >= 0x80 && byte < 0xA0 ? kHighRow[byte - 0x80] : byte;
    Encode(code ? code : 0xFFFD, out);
  }
  return out;
}

bool utf8ToWindows1252(const std::string& utf8, std::string& out, std::string& problem) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    uint32_t code = 0;
    if (!Decode(utf8, i, code)) {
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
