// The sizes of files, and where the engine's tests find what the fixture script made.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace engine_test {

uint64_t fileSize(const std::wstring& path);

// A file made by the fixture script on the Linux side (VX_ENGINE_FIXTURES names its folder).
std::wstring fixtureFolder();
std::wstring fixture(const std::wstring& name);

}  // namespace engine_test
