// Preparing and inspecting registry state for a scenario. Each test program runs in a fresh Wine
// prefix, so tests write the keys they need straight into HKEY_LOCAL_MACHINE.
#pragma once

#include <windows.h>

#include <string>

namespace vxdriver {

// Each creates the key (and its parents) when it is missing; throw std::runtime_error on failure.
void createKey(HKEY root, const std::string& path);
void writeString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
void writeDword(HKEY root, const std::string& path, const std::string& name, DWORD value);
// Removes the key with everything below it; a missing key is no error.
void deleteKeyTree(HKEY root, const std::string& path);

bool keyExists(HKEY root, const std::string& path);
// The value as a string (REG_SZ and REG_EXPAND_SZ); empty when missing.
std::string readString(HKEY root, const std::string& path, const std::string& name);

// A text listing every subkey below the key with all its values (names, types, data in hex), in
// sorted order, so two listings are equal exactly when the trees are. "(missing)" for no key.
std::string describeKeyTree(HKEY root, const std::string& path);

}  // namespace vxdriver
