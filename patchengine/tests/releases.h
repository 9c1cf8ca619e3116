// The old and the new release the engine's tests update between: changed, added, removed and
// unchanged files, a file of several MiB, names outside ASCII, a deeper path, a folder added and one
// removed. Trees of the test kit, every parent folder listed, as readTree reports them.
#pragma once
#include <string>

#include "tests/support/folder_tree.h"

namespace engine_test {

vxtest::Tree oldRelease();
vxtest::Tree newRelease();
extern const char* const kLargeFile;     // changed, several MiB
extern const char* const kAccentedFile;  // changed, name outside ASCII
extern const char* const kDeepFile;      // changed, three folders down

std::wstring widen(const std::string& utf8);

}  // namespace engine_test
