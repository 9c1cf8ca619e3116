/*
 * Prepares registry keys and values for a test and describes a key tree as comparable text.
 * Writing goes through createdKey, which makes an absent key and throws on failure; reading goes
 * through OpenKey, whose ok() turns a key that cannot be opened into an empty string or
 * "(missing)". The description is sorted at each level, so it does not depend on the order of
 * enumeration.
 */
#include "driver/registry_fixture.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace vxdriver {

namespace {

// Closes the key at the end of the scope, if it was opened. A copy would close the same handle
// twice, hence none is allowed.
class OpenKey {
 public:
  OpenKey(HKEY root, const std::string& path, REGSAM access) {
    ok_ = RegOpenKeyExA(root, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
  }
  ~OpenKey() {
    if (ok_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  bool ok() const { return ok_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// The caller owns the handle and must close it. An existing key is opened with its contents kept.
HKEY createdKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot create the key " + path);
  return key;
}

void writeValue(HKEY root, const std::string& path, const std::string& name, DWORD type, const void* data, DWORD size) {
  HKEY key = createdKey(root, path);
  const LONG result = RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) throw std::runtime_error("cannot write " + path + "\\" + name);
}

// size bounds the loop, not data.size(), because the buffer is larger than the value read. Bytes
// 10 and 255 give "0aff".
std::string hex(const std::vector<BYTE>& data, DWORD size) {
  std::string text;
  char byte[4];
  for (DWORD i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    text += byte;
  }
  return text;
}

// Appends the key's heading and values, then calls itself for each subkey that opens. relative is
// empty at the top, so A with a child B gives [], [\A] and [\A\B].
void describeInto(HKEY key, const std::string& relative, std::string& out) {
  out += "[" + relative + "]\n";
  DWORD subkeyCount = 0, longestSubkey = 0, valueCount = 0, longestName = 0, longestData = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeyCount, &longestSubkey, nullptr, &valueCount, &longestName,
                   &longestData, nullptr, nullptr);

  std::vector<std::string> values;
  for (DWORD i = 0; i < valueCount; ++i) {
    std::vector<char> name(longestName + 2);
    std::vector<BYTE> data(longestData + 1);
    // Both sizes go in as capacities and come back as the lengths read, so they have to be set
    // anew for each value.
    DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
      continue;
    values.push_back("  \"" + std::string(name.data(), nameSize) + "\" type " + std::to_string(type) + " = " +
                     hex(data, dataSize) + "\n");
  }
  std::sort(values.begin(), values.end());
  for (const std::string& value : values) out += value;

  std::vector<std::string> subkeys;
  for (DWORD i = 0; i < subkeyCount; ++i) {
    std::vector<char> name(longestSubkey + 2);
    DWORD nameSize = static_cast<DWORD>(name.size());
    if (RegEnumKeyExA(key, i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      subkeys.emplace_back(name.data(), nameSize);
  }
  std::sort(subkeys.begin(), subkeys.end());
  for (const std::string& subkey : subkeys) {
    OpenKey child(key, subkey, KEY_READ);
    if (child.ok()) describeInto(child.get(), relative + "\\" + subkey, out);
  }
}

}  // namespace

void createKey(HKEY root, const std::string& path) { RegCloseKey(createdKey(root, path)); }

void writeString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
  // REG_SZ data includes the terminating zero, hence the + 1: "abc" is written as 4 bytes.
  writeValue(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void writeDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
  writeValue(root, path, name, REG_DWORD, &value, sizeof value);
}

void deleteKeyTree(HKEY root, const std::string& path) {
  const LONG result = RegDeleteTreeA(root, path.c_str());
  // A key that is already absent counts as deleted.
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
    throw std::runtime_error("cannot delete the key " + path);
  RegDeleteKeyA(root, path.c_str());
}

bool keyExists(HKEY root, const std::string& path) { return OpenKey(root, path, KEY_READ).ok(); }

std::string readString(HKEY root, const std::string& path, const std::string& name) {
  OpenKey key(root, path, KEY_READ);
  if (!key.ok()) return {};
  char data[4096];
  // One byte is held back for the terminator added below, since stored strings may lack their own.
  // A value of more than 4095 bytes fails the query and reads as empty.
  DWORD size = sizeof data - 1, type = 0;
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  data[size] = '\0';
  return std::string(data);
}

std::string describeKeyTree(HKEY root, const std::string& path) {
  OpenKey key(root, path, KEY_READ);
  if (!key.ok()) return "(missing)\n";
  std::string out;
  describeInto(key.get(), "", out);
  return out;
}

}  // namespace vxdriver
