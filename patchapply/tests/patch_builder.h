// Makes real patches for the tests with the real codec and container: every path of every release,
// each file's delta drawn from the same path's old content unless `sourceOf` names another path
// (a moved or renamed file); a path in `alsoNew` also reads the new file of the path it names,
// which must come before it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "patchformat/manifest.h"

namespace vxapply::testing {

// The shared folder-tree kit, by the short names these tests use.
using vxtest::file;
using vxtest::folderNode;
using vxtest::Node;
using vxtest::readFile;
using vxtest::readTree;
using vxtest::TempFolder;
using vxtest::Tree;
using vxtest::withParents;
using vxtest::writeFile;
using vxtest::writeTree;

std::vector<uint8_t> buildPatch(const std::vector<Tree>& oldReleases, const Tree& newRelease,
                                const std::map<std::string, std::string>& sourceOf = {},
                                const std::map<std::string, std::string>& alsoNew = {});

// The patch with its manifest changed by `edit` before it is written (and checked) by the writer.
std::vector<uint8_t> buildEditedPatch(const std::vector<Tree>& oldReleases, const Tree& newRelease,
                                      const std::function<void(vxpatch::Manifest&)>& edit);

// One old release to the new one, the files at `together` (changed files of both, in path order)
// made by one delta; `edit` may then change the manifest as for buildEditedPatch.
std::vector<uint8_t> buildSolidPatch(const Tree& oldRelease, const Tree& newRelease,
                                     const std::vector<std::string>& together,
                                     const std::function<void(vxpatch::Manifest&)>& edit = {});

// The same patch sealed without the writer's checks, as a hostile builder would make it.
std::vector<uint8_t> buildUncheckedPatch(const std::vector<Tree>& oldReleases, const Tree& newRelease);

}  // namespace vxapply::testing
