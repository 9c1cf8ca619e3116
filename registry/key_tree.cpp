#include "registry/key_tree.h"

#include <string.h>

// Registry names compare without regard to case; the names kept here are plain ASCII.
static int SameRegistryName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
    char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return 0;
    if (x == '\0') return 1;
  }
}

static int IsKept(const char* name, const char* const keptNames[], int keptCount) {
  for (int i = 0; i < keptCount; ++i) {
    if (SameRegistryName(name, keptNames[i])) return 1;
  }
  return 0;
}

int DeleteSubkeysExcept(HKEY root, const char* path, HKEY key, const char* keptName) {
  // The path of each subkey is the key's path, a backslash and the name, within MAX_PATH + 1 bytes.
  char subkeyPath[MAX_PATH + 1];
  size_t prefixLength = strlen(path) + 1;
  if (prefixLength >= MAX_PATH) {
    // No room is left for a name, so no subkey can be reached: only a key without any passes.
    char probe[MAX_PATH + 1];
    return RegEnumKeyA(key, 0, probe, sizeof probe) == ERROR_NO_MORE_ITEMS;
  }
  memcpy(subkeyPath, path, prefixLength - 1);
  subkeyPath[prefixLength - 1] = '\\';
  char* name = subkeyPath + prefixLength;
  DWORD nameSize = static_cast<DWORD>(MAX_PATH - prefixLength);

  int result = 1;
  // A removed subkey moves the ones behind it down one place, so the index advances only past
  // subkeys that stay: those kept and those whose removal failed.
  DWORD index = 0;
  LONG status;
  while ((status = RegEnumKeyA(key, index, name, nameSize)) == ERROR_SUCCESS) {
    if (keptName != nullptr && SameRegistryName(name, keptName)) {
      ++index;
    } else if (!DeleteKeyTree(root, subkeyPath)) {
      result = 0;
      ++index;
    }
  }
  // The walk also ends on a name too long for the room left; that subkey and those behind it stay.
  if (status != ERROR_NO_MORE_ITEMS) result = 0;
  return result;
}

int DeleteKeyTree(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  int result = DeleteSubkeysExcept(root, path, key, nullptr);
  if (RegCloseKey(key) != ERROR_SUCCESS) result = 0;
  if (RegDeleteKeyA(root, path) != ERROR_SUCCESS) result = 0;
  return result;
}

int DeleteValuesExcept(HKEY key, const char* const keptNames[], int keptCount) {
  // Value names run to 16383 characters.
  char name[16384];
  int result = 1;
  DWORD index = 0;
  for (;;) {
    DWORD nameSize = sizeof name;
    LONG status = RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) {
      // A name that cannot be read cannot be removed; it stays and is passed over.
      result = 0;
      ++index;
    } else if (IsKept(name, keptNames, keptCount)) {
      ++index;
    } else if (RegDeleteValueA(key, name) != ERROR_SUCCESS) {
      result = 0;
      ++index;
    }
  }
  return result;
}
