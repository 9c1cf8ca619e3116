// A patch as patchkit's commands take it: a patch file of its own, or an update .exe that carries
// one behind its image, so a publisher can test exactly what players will run.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "patchformat/byte_source.h"
#include "patchformat/patch_reader.h"

namespace vxcli {

struct PatchFile {
  std::unique_ptr<vxpatch::FileByteSource> file;
  std::unique_ptr<vxcodec::ByteSource> bounded;  // an update .exe up to its signature, as the engine reads it
  uint64_t offset = 0;                           // where the patch starts in the file

  vxcodec::ByteSource& source() { return bounded ? *bounded : *file; }
};

// The same fault, its message naming the patch file and the kind of fault.
vxpatch::PatchError namingPatchFile(const std::string& path, const vxpatch::PatchError& e);

// Throws PatchError naming the file: Io when it cannot be read, NotAPatch for an .exe that
// carries none.
PatchFile openPatchFile(const std::string& path);

struct CheckedPatch {
  PatchFile file;
  std::unique_ptr<vxpatch::PatchReader> reader;  // reads file.source
};

// Opens the patch and checks every byte of it; throws PatchError naming the file and the fault.
CheckedPatch readCheckedPatch(const std::string& path,
                              const std::function<void(uint64_t done, uint64_t total)>& progress);

}  // namespace vxcli
