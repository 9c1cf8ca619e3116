// JSON for scripts (patchkit's --json), written as it goes. Any bytes give valid JSON: strings
// are escaped for quotes, backslashes and control characters (C0, DEL and C1 as \u00XX, U+2028
// and U+2029 too), and a byte that is not part of valid UTF-8 becomes U+FFFD.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxcli {

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);  // in an object, before each value
  JsonWriter& string(std::string_view text);
  JsonWriter& number(uint64_t n);
  JsonWriter& boolean(bool b);
  JsonWriter& null();
  const std::string& text() const { return out_; }

 private:
  void beforeValue();

  std::string out_;
  std::vector<bool> empty_;  // per open object or array: nothing written in it yet
  bool afterKey_ = false;
};

// Prints the writer's text and a newline on stdout.
void printJson(const JsonWriter& json);

}  // namespace vxcli
