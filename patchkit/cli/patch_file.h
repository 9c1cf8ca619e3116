// A patch as patchkit's commands take it: a patch file of its own, or an update .exe that carries
// one behind its image, so a publisher can test exactly what players will run.
#pragma once
#include <filesystem>
#include <memory>

#include "patchformat/byte_source.h"

namespace vxcli {

struct PatchFile {
  std::unique_ptr<vxpatch::FileByteSource> file;
  std::unique_ptr<vxpatch::ByteSource> bounded;  // an update .exe up to its signature, as the engine reads it
  uint64_t offset = 0;                           // where the patch starts in the file

  vxpatch::ByteSource& source() { return bounded ? *bounded : *file; }
};

// Throws PatchError: Io when the file cannot be read, NotAPatch for an .exe that carries none.
PatchFile openPatchFile(const std::filesystem::path& path);

}  // namespace vxcli
