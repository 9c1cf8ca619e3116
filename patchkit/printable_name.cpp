/*
 * Decodes a name one code point at a time, escaping control characters and invalid bytes and
 * copying the rest unchanged. Both quoted forms go through it, so paths and roots are escaped
 * alike.
 */
#include "patchkit/printable_name.h"

#include <cstdio>

#include "patchformat/utf8.h"

namespace vxbuild {

std::string printableName(std::string_view bytes) {
  std::string out;
  char escape[8];
  for (size_t i = 0; i < bytes.size();) {
    size_t start = i;
    long cp = vxpatch::decodeUtf8(bytes, i);
    if (cp < 0) {
      // Consumes a single byte, so decoding resumes right after it. The cast prevents sign
      // extension: 0xFF prints as \xFF.
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(bytes[i++]));
      out += escape;
    } else if (cp < 0x20 || cp == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(cp));
      out += escape;
    } else if (cp >= 0x80 && cp <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(cp));
      out += escape;
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

std::string quotedName(std::string_view path) { return "'" + printableName(path) + "'"; }

std::string quotedName(std::string_view path, std::string_view root) {
  return quotedName(path) + " in " + quotedName(root);
}

}  // namespace vxbuild
