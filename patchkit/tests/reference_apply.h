// A plain, non-transactional reading of a patch for tests: what the new folder must look like
// when the patch is applied to a folder of one old release. It checks the manifest's account of
// that old folder on the way, so a manifest that lies about an old release fails here too.
#pragma once
#include <filesystem>
#include <string>

#include "patchformat/patch_reader.h"
#include "tests/support/folder_tree.h"

namespace vxtest {

Tree applyByHand(const vxpatch::PatchReader& reader, const std::filesystem::path& oldFolder, size_t release);

}  // namespace vxtest
