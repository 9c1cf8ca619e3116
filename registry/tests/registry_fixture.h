// Setting up and reading back Wine's real registry and file system for the registry tests.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Paths below HKEY_LOCAL_MACHINE.
extern const char TEST_PRODUCT_KEY[];
std::string AppPathsKey(const std::string& entry);

void MakeKey(const std::string& path);
// Makes a subkey by its name alone, for names that would make the whole path too long to pass.
void MakeSubkey(const std::string& parentPath, const std::string& name);
void SetValue(const std::string& keyPath, const std::string& name, DWORD type, const std::string& data);
void SetString(const std::string& keyPath, const std::string& name, const std::string& text);
void RemoveKeyTree(const std::string& path);
bool KeyExists(const std::string& path);

// Makes the key refuse DELETE to everyone, so nothing can remove it; UnlockKey lifts that.
void LockKey(const std::string& path);
void UnlockKey(const std::string& path);

struct StoredValue {
  std::string name;
  DWORD type;
  std::string data;
};
std::vector<StoredValue> ReadValues(const std::string& keyPath);
std::vector<std::string> ReadSubkeys(const std::string& keyPath);

void MakeFolder(const std::string& path);
void MakeFile(const std::string& path);
void RemoveFileOrFolder(const std::string& path);

// How many handles the process holds, counted slot by slot since Wine's GetProcessHandleCount
// always reports 0. A key that an operation opened and left open shows up here.
int OpenHandleCount();

// A row's label made into a test name: letters and digits kept, everything else '_'.
std::string TestNameFrom(const char* label);

// A field of InstallInfo as the text it should hold followed by zero bytes up to its width.
std::string PaddedField(const std::string& text);
