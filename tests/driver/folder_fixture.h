// Preparing and inspecting files for a scenario (whole files: tests/support/folder_tree.h).
#pragma once

#include <string>

namespace vxdriver {

// Creates the folder and its parents; throws std::runtime_error on failure.
void createFolder(const std::string& path);
bool fileExists(const std::string& path);
// The user's temporary folder, with its trailing backslash.
std::string temporaryFolder();

// A text listing every file and folder below the folder (relative names, sizes, a hash of the
// contents, read-only flags), sorted, so two listings are equal exactly when nothing was added,
// removed or changed (up to hash collisions). "(missing)" for no folder.
std::string describeFolder(const std::string& path);

}  // namespace vxdriver
