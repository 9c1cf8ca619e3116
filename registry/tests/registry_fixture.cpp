/*
 * Makes registry keys, values, folders and empty files for a test, reads keys back and removes
 * what was made. Key paths are taken below HKEY_LOCAL_MACHINE. What goes wrong is reported as a
 * googletest failure; an ASSERT here leaves only the helper, and the test that called it runs on.
 * A key locked with LockKey has to be unlocked before RemoveKeyTree can take it away. The helpers
 * close the keys they open, so they do not disturb the counts of OpenHandleCount.
 */
#include "registry/tests/registry_fixture.h"

#include <ctype.h>
#include <sddl.h>

#include <algorithm>

#include "gtest/gtest.h"

const char TEST_PRODUCT_KEY[] = "SOFTWARE\\Quorvane\\Vantorix";

std::string AppPathsKey(const std::string& entry) {
  return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + entry;
}

// Creates missing parent keys as well, and simply opens a key that already exists, so calls may
// overlap or repeat.
void MakeKey(const std::string& path) {
  HKEY key;
  LONG status =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  ASSERT_EQ(status, ERROR_SUCCESS) << path;
  RegCloseKey(key);
}

void MakeSubkey(const std::string& parentPath, const std::string& name) {
  HKEY parent;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, parentPath.c_str(), 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS)
      << parentPath;
  HKEY key;
  LONG status = RegCreateKeyExA(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // Closed before the status is checked, because a failing ASSERT returns at once.
  RegCloseKey(parent);
  ASSERT_EQ(status, ERROR_SUCCESS) << name;
  RegCloseKey(key);
}

void SetValue(const std::string& keyPath, const std::string& name, DWORD type, const std::string& data) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << keyPath;
  // RegSetValueExA counts one more byte for a string whose last byte is not zero when the byte
  // behind it is; a byte other than zero there keeps the stored length exactly data.size().
  std::string bytes = data + '\x7f';
  LONG status = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  ASSERT_EQ(status, ERROR_SUCCESS) << keyPath << " " << name;
}

void SetString(const std::string& keyPath, const std::string& name, const std::string& text) {
  // The size counts the terminator: "TAG7" is stored as 5 bytes.
  SetValue(keyPath, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

void RemoveKeyTree(const std::string& path) {
  LONG status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
  if (status == ERROR_SUCCESS) status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
  // A key that is not there counts as removed, so a tear-down may run for a row that never made it
  // or has already deleted it.
  ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << path << " " << status;
}

bool KeyExists(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

static void SetKeyDacl(const std::string& path, const char* sddl) {
  PSECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  HKEY key;
  // Asks for WRITE_DAC alone. LockKey denies only DELETE, so a locked key still opens this way and
  // can be unlocked.
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC, &key);
  if (status == ERROR_SUCCESS) {
    status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
    RegCloseKey(key);
  }
  // The conversion allocated the descriptor, and LocalFree is its counterpart. It is freed before
  // the ASSERT, which may return.
  LocalFree(descriptor);
  ASSERT_EQ(status, ERROR_SUCCESS) << path;
}

// Denies DELETE to everyone, then allows full access to everyone; P keeps inherited entries out.
// The deny entry stands first because entries are checked in order. Opening with KEY_ALL_ACCESS
// now fails, while KEY_READ still works, so a locked key can be inspected.
void LockKey(const std::string& path) { SetKeyDacl(path, "D:P(D;;SD;;;WD)(A;;KA;;;WD)"); }

// Leaves full access for everyone, not the access list the key had before LockKey.
void UnlockKey(const std::string& path) { SetKeyDacl(path, "D:P(A;;KA;;;WD)"); }

std::vector<StoredValue> ReadValues(const std::string& keyPath) {
  std::vector<StoredValue> values;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open " << keyPath;
    return values;
  }
  for (DWORD index = 0;; ++index) {
    char name[1024];
    // Both sizes are set anew in each round, since RegEnumValueA overwrites them with the lengths
    // it found.
    DWORD nameSize = sizeof name;
    BYTE data[4096];
    DWORD dataSize = sizeof data;
    DWORD type;
    LONG status = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // Also reached when a name or its data outgrows the buffers; the values read so far are still
    // returned.
    if (status != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot read value " << index << " of " << keyPath;
      break;
    }
    values.push_back({name, type, std::string(reinterpret_cast<char*>(data), dataSize)});
  }
  RegCloseKey(key);
  // Enumeration promises no order, so sorting lets tests compare by position. The order is by
  // byte, capitals first.
  std::sort(values.begin(), values.end(), [](const StoredValue& a, const StoredValue& b) { return a.name < b.name; });
  return values;
}

std::vector<std::string> ReadSubkeys(const std::string& keyPath) {
  std::vector<std::string> names;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open " << keyPath;
    return names;
  }
  // Key names have at most 255 characters, which leaves one byte for the terminator.
  char name[256];
  for (DWORD index = 0; RegEnumKeyA(key, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
    names.push_back(name);
  }
  RegCloseKey(key);
  std::sort(names.begin(), names.end());
  return names;
}

// Makes one level only, so the parent must exist already. A folder that is already there is
// accepted.
void MakeFolder(const std::string& path) {
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << path;
}

void MakeFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  CloseHandle(file);
}

// A missing path is fine, but a folder must be empty by now.
void RemoveFileOrFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str());
  ASSERT_TRUE(removed) << path;
}

int OpenHandleCount() {
  // Handle values are multiples of 4; a test process holds far fewer than this many.
  const ULONG_PTR LAST_HANDLE_VALUE = 4 * 4096;
  int count = 0;
  for (ULONG_PTR value = 4; value <= LAST_HANDLE_VALUE; value += 4) {
    DWORD flags;
    // The call fails for a value that is no open handle, so only slots in use are counted.
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

std::string PaddedField(const std::string& text) {
  std::string field = text;
  // "TAG7" becomes 4 characters and 257 zero bytes; a text of 260 characters gets a single one.
  field.resize(MAX_PATH + 1, '\0');
  return field;
}

std::string TestNameFrom(const char* label) {
  std::string name;
  for (const char* c = label; *c; ++c) {
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}
