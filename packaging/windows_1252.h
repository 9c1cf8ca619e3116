// The launcher shows and compares its texts in the ANSI code page; product files are UTF-8.
// Windows-1252 is the ANSI code page of Western European Windows.
#pragma once
#include <string>

namespace vxpack {

// The text in Windows-1252. Returns false, with what is wrong in `problem`, when the text is not
// UTF-8 or holds a character that Windows-1252 lacks.
bool utf8ToWindows1252(const std::string& utf8, std::string& out, std::string& problem);
// Back to UTF-8, for showing; bytes the code page leaves undefined become U+FFFD.
std::string windows1252ToUtf8(const std::string& text);

}  // namespace vxpack
