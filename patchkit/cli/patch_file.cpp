#include "patchkit/cli/patch_file.h"

#include "packaging/update_exe.h"
#include "patchformat/patch_error.h"

namespace vxcli {

PatchFile openPatchFile(const std::filesystem::path& path) {
  PatchFile file;
  file.source = std::make_unique<vxpatch::FileByteSource>(path);
  uint8_t start[2] = {};
  if (file.source->size() >= 2) file.source->readAt(0, start, 2);
  if (start[0] == 'M' && start[1] == 'Z') {
    try {
      file.offset = vxpack::locatePatchInExe(*file.source);
    } catch (const std::runtime_error& e) {
      throw vxpatch::PatchError(vxpatch::PatchErrorCode::NotAPatch,
                                std::string("an executable without a patch: ") + e.what());
    }
  }
  return file;
}

}  // namespace vxcli
