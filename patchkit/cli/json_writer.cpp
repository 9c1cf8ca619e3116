/*
 * Builds JSON text in one string, in the order of the calls. Each open object or array has a flag
 * in empty_, and beforeValue uses it to place the commas. The calls must nest correctly, as
 * nothing here checks that an end matches its begin.
 */
#include "patchkit/cli/json_writer.h"

#include <cstdio>

#include "patchformat/utf8.h"

namespace vxcli {
namespace {

// Appends the text as a quoted string, one code point at a time; decodeUtf8 moves i past each one
// it can read.
void appendEscaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    long cp = vxpatch::decodeUtf8(text, i);
    if (cp < 0) {
      out += "\\ufffd";
      // Steps over a single byte, so that decoding resumes at the very next one and the loop ends.
      ++i;
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += char(cp);
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
}

}  // namespace

// Writes the comma a new item needs. In [1,2] the 1 finds the flag true, writes no comma and
// clears it; the 2 then finds it false and puts a comma first. A value right after its key gets
// none.
void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (!empty_.back()) out_ += ',';
    empty_.back() = false;
  }
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  out_ += '{';
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  out_ += '}';
  empty_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_ += '[';
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  out_ += ']';
  empty_.pop_back();
  return *this;
}

// A key takes the comma between members; afterKey_ then keeps its value from taking another.
JsonWriter& JsonWriter::key(std::string_view name) {
  beforeValue();
  appendEscaped(out_, name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  beforeValue();
  appendEscaped(out_, text);
  return *this;
}

JsonWriter& JsonWriter::number(uint64_t n) {
  beforeValue();
  out_ += std::to_string(n);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
  beforeValue();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

void printJson(const JsonWriter& json) { std::printf("%s\n", json.text().c_str()); }

}  // namespace vxcli
