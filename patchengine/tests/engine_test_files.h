// Where the engine's tests find their files: beside the test program, or made by the fixture script.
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

// A file made by the fixture script on the Linux side (VX_ENGINE_FIXTURES names its folder).
std::wstring fixtureFolder();
std::wstring fixture(const std::wstring& name);

}  // namespace engine_test
