// Update programs for the engine's tests, made the way a publisher makes them: the builder library
// makes a patch from real folders, the packaging step puts it behind a small PE image of ours.
#pragma once
#include <string>
#include <vector>

#include "engine/patch_engine.h"
#include "tests/support/folder_tree.h"

namespace engine_test {

// `image` is the executable the patch goes behind: the tests' stub unless named.
void makeUpdateExe(const std::vector<vxtest::Tree>& oldReleases, const vxtest::Tree& newRelease,
                   const std::wstring& out, const std::wstring& image = L"");

// The standard pair's update program, made once per test program.
const std::wstring& standardUpdateExe();

// The engine as the launcher runs it: loaded from beside the test program, called at ordinal 1
// with the launcher's command line for this file and folder, and unloaded again.
DWORD runEngine(const std::wstring& updateExe, const std::wstring& gameFolder);
DWORD callEngine(const char* commandLine, PatchCallback callback);
std::string engineCommandLine(const std::wstring& updateExe, const std::wstring& gameFolder);

}  // namespace engine_test
