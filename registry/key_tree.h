// Removing registry keys with their subtrees, and clearing a key down to the entries it keeps.
#pragma once
#include <windows.h>

// Deletes the key at path below root with its whole subtree, depth first. 1 when everything went.
int DeleteKeyTree(HKEY root, const char* path);

// Removes every subkey of the open key at path below root, subtree and all, except the one named
// keptName (none kept when null). 1 when every removal succeeded.
int DeleteSubkeysExcept(HKEY root, const char* path, HKEY key, const char* keptName);

// Removes every value of key whose name is not among the keptCount names of keptNames.
// 1 when every removal succeeded.
int DeleteValuesExcept(HKEY key, const char* const keptNames[], int keptCount);
