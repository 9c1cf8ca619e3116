/*
 * Opens a patch from either kind of file and checks it. openPatchFile finds where the patch starts
 * and ends, and readCheckedPatch runs a PatchReader over that range.
 */
#include "patchkit/cli/patch_file.h"

#include "packaging/carried_patch.h"
#include "patchformat/patch_error.h"
#include "patchkit/cli/command_line.h"

namespace vxcli {

// Keeps the error code, because main picks the exit code from it.
vxpatch::PatchError namingPatchFile(const std::string& path, const vxpatch::PatchError& e) {
  return vxpatch::PatchError(e.code(), path + ": " + vxpatch::patchErrorCodeName(e.code()) + ": " + e.what());
}

PatchFile openPatchFile(const std::string& path) {
  PatchFile patch;
  try {
    patch.file = std::make_unique<vxpatch::FileByteSource>(pathArgument(path));
    // Zeroed, so a file of fewer than two bytes fails the MZ test and is returned as a plain
    // patch, for the reader to judge.
    uint8_t start[2] = {};
    if (patch.file->size() >= 2) patch.file->readAt(0, start, 2);
    if (start[0] != 'M' || start[1] != 'Z') return patch;
    auto region = vxpack::findCarriedPatch(*patch.file);
    if (!region)
      throw vxpatch::PatchError(vxpatch::PatchErrorCode::NotAPatch, "an executable without a patch behind its image");
    // The prefix is built on the heap object that patch.file owns, so that object stays in place
    // when the PatchFile is moved.
    patch.bounded = std::make_unique<vxpack::ByteSourcePrefix>(*patch.file, region->end);
    patch.offset = region->offset;
  } catch (const vxpatch::PatchError& e) {
    throw namingPatchFile(path, e);
  }
  return patch;
}

CheckedPatch readCheckedPatch(const std::string& path,
                              const std::function<void(uint64_t done, uint64_t total)>& progress) {
  // Opened outside the try: openPatchFile already names the file in its errors, and catching them
  // here would name it twice.
  CheckedPatch patch{openPatchFile(path), nullptr};
  try {
    patch.reader = std::make_unique<vxpatch::PatchReader>(patch.file.source(), patch.file.offset);
    patch.reader->verifyAll(progress);
  } catch (const vxpatch::PatchError& e) {
    throw namingPatchFile(path, e);
  }
  return patch;
}

}  // namespace vxcli
