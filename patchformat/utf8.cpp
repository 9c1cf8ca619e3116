/*
 * Converts between UTF-8 bytes and code points; decoding checks the lead byte, the length, the
 * continuation bytes and the value in that order, and moves the index only on success.
 */
#include "patchformat/utf8.h"

namespace vxpatch {

long decodeUtf8(std::string_view s, size_t& i) {
  // The caller must keep i below s.size(), as this byte is read before any length check.
  unsigned char c = s[i];
  int extra;
  long cp, min;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // Keeps s[i + k] inside the view: for E6 97 at the end, 2 bytes are left and extra is 2, so it
  // is refused.
  if (s.size() - i <= size_t(extra)) return -1;
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = s[i + k];
    if ((d & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (d & 0x3F);
  }
  // C0 AF decodes to 0x2F, below its min of 0x80, so this overlong slash is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += extra + 1;
  return cp;
}

void appendUtf8(std::string& out, long cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | cp >> 6));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | cp >> 12));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | cp >> 18));
    out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace vxpatch
