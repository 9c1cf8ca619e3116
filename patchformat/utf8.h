// UTF-8, read one code point at a time: the path rules, the builder's messages and patchkit's
// JSON output all need to know where a sequence is invalid; written back the same way.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vxpatch {

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or -1 when invalid
// (overlong forms, surrogates and values past U+10FFFF included), leaving i where it was.
long decodeUtf8(std::string_view s, size_t& i);

// Appends the code point, which decodeUtf8 would accept, as UTF-8.
void appendUtf8(std::string& out, long cp);

}  // namespace vxpatch
