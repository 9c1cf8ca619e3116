#include "patchkit/cli/patch_file.h"

#include "packaging/carried_patch.h"
#include "patchformat/patch_error.h"

namespace vxcli {

PatchFile openPatchFile(const std::filesystem::path& path) {
  PatchFile patch;
  patch.file = std::make_unique<vxpatch::FileByteSource>(path);
  uint8_t start[2] = {};
  if (patch.file->size() >= 2) patch.file->readAt(0, start, 2);
  if (start[0] != 'M' || start[1] != 'Z') return patch;
  auto region = vxpack::findCarriedPatch(*patch.file);
  if (!region)
    throw vxpatch::PatchError(vxpatch::PatchErrorCode::NotAPatch,
                              "an executable without a patch behind its image");
  patch.bounded = std::make_unique<vxpack::ByteSourcePrefix>(*patch.file, region->end);
  patch.offset = region->offset;
  return patch;
}

}  // namespace vxcli
