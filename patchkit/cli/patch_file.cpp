#include "patchkit/cli/patch_file.h"

#include "packaging/update_exe.h"
#include "patchformat/patch_error.h"
#include "patchkit/cli/command_line.h"

namespace vxcli {

vxpatch::PatchError namingPatchFile(const std::string& path, const vxpatch::PatchError& e) {
  return vxpatch::PatchError(e.code(), path + ": " + vxpatch::patchErrorCodeName(e.code()) + ": " + e.what());
}

PatchFile openPatchFile(const std::string& path) {
  PatchFile file;
  try {
    file.source = std::make_unique<vxpatch::FileByteSource>(pathArgument(path));
    uint8_t start[2] = {};
    if (file.source->size() >= 2) file.source->readAt(0, start, 2);
    if (start[0] == 'M' && start[1] == 'Z') file.offset = vxpack::locatePatchInExe(*file.source);
  } catch (const vxpatch::PatchError& e) {
    throw namingPatchFile(path, e);
  } catch (const std::runtime_error& e) {
    throw namingPatchFile(path, vxpatch::PatchError(vxpatch::PatchErrorCode::NotAPatch,
                                           std::string("an executable without a patch: ") + e.what()));
  }
  return file;
}

CheckedPatch readCheckedPatch(const std::string& path,
                              const std::function<void(uint64_t done, uint64_t total)>& progress) {
  CheckedPatch patch{openPatchFile(path), nullptr};
  try {
    patch.reader = std::make_unique<vxpatch::PatchReader>(*patch.file.source, patch.file.offset);
    patch.reader->verifyAll(progress);
  } catch (const vxpatch::PatchError& e) {
    throw namingPatchFile(path, e);
  }
  return patch;
}

}  // namespace vxcli
