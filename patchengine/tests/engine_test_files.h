// Small file helpers shared by the engine's tests: real files, read and written through the wide API.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine_test {

std::wstring ownExecutable();
// A file in the test program's own folder (the build's bin folder).
std::wstring besideTestProgram(const std::wstring& name);
uint64_t fileSize(const std::wstring& path);
std::vector<uint8_t> readFile(const std::wstring& path);
void writeFile(const std::wstring& path, const std::vector<uint8_t>& bytes);

// A file made by the fixture script on the Linux side (VX_ENGINE_FIXTURES names its folder).
std::wstring fixtureFolder();
std::wstring fixture(const std::wstring& name);

}  // namespace engine_test
