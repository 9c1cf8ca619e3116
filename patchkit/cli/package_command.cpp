/*
 * Makes an update .exe from a launcher, a patch and optional product details. runPackage checks
 * the paths first, then reads the product, and only then writes. The two helpers above it are
 * outside any unnamed namespace, so other commands can share them.
 */
#include <cstdio>

#include "packaging/update_exe.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/output_guard.h"
#include "patchkit/cli/patch_file.h"
#include "patchformat/patch_error.h"

namespace vxcli {

// Wraps the vxpack function of the same name, so that a PatchError names the patch file; other
// exceptions pass through unchanged.
void writeUpdateExe(const std::filesystem::path& launcher, const std::filesystem::path& patch,
                    const std::filesystem::path& out, const vxpack::Product* product) {
  try {
    vxpack::writeUpdateExe(launcher, patch, out, product);
  } catch (const vxpatch::PatchError& e) {
    throw namingPatchFile(patch.u8string(), e);
  }
}

// Takes the size from the finished file on disk, so it must run after the write; file_size throws
// if the file is not there.
void printExeWritten(const std::filesystem::path& exe) {
  std::printf("wrote %s: %llu bytes (sign it now if you sign your releases)\n", exe.u8string().c_str(),
              static_cast<unsigned long long>(std::filesystem::file_size(exe)));
}

int runPackage(const Args& args) {
  CommandLine line(args, {"--launcher", "--patch", "--out", "--product"}, {"--help", "--force"});
  if (printedHelp(line, "package")) return kExitOk;
  if (!line.operands().empty()) throw UsageError("package takes no operand '" + line.operands()[0] + "'");
  const std::filesystem::path launcher = pathArgument(line.one("--launcher"));
  const std::filesystem::path patch = pathArgument(line.one("--patch"));
  const std::filesystem::path out = pathArgument(line.one("--out"));
  // The partial file is passed as scratch: it may not be or lie inside an input, but one that
  // already exists is no reason to refuse.
  refuseOverwriting({launcher, patch}, {{out}, {vxpack::partialExePath(out)}, line.has("--force")});
  const std::optional<vxpack::Product> product = productOption(line);
  // The vxcli:: matters: the type of product lets argument-dependent lookup find the vxpack
  // function too, which would compete with the wrapper.
  vxcli::writeUpdateExe(launcher, patch, out, product ? &*product : nullptr);
  printExeWritten(out);
  return kExitOk;
}

}  // namespace vxcli
