#include <cstdio>

#include "packaging/update_exe.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchformat/patch_error.h"

namespace vxcli {

int writeUpdateExe(const std::filesystem::path& launcher, const std::filesystem::path& patch,
                   const std::filesystem::path& out, const vxpack::Product* product) {
  try {
    vxpack::writeUpdateExe(launcher, patch, out, product);
  } catch (const vxpack::ProductError& e) {
    return reportProductError("package", e);
  } catch (const vxpatch::PatchError& e) {
    std::fprintf(stderr, "patchkit package: %s: %s\n", patch.u8string().c_str(), e.what());
    return kExitBadPatch;
  }
  std::printf("wrote %s: %llu bytes (sign it now if you sign your releases)\n", out.u8string().c_str(),
              static_cast<unsigned long long>(std::filesystem::file_size(out)));
  return kExitOk;
}

int runPackage(const Args& args) {
  CommandLine line(args, {"--launcher", "--patch", "--out", "--product"}, {"--help"});
  if (line.has("--help")) {
    std::fputs(helpText("package").c_str(), stdout);
    return kExitOk;
  }
  if (!line.operands().empty()) throw UsageError("package takes no operand '" + line.operands()[0] + "'");
  std::optional<vxpack::Product> product;
  try {
    product = productOption(line);
  } catch (const vxpack::ProductError& e) {
    return reportProductError("package", e);
  }
  return vxcli::writeUpdateExe(pathArgument(line.one("--launcher")), pathArgument(line.one("--patch")),
                               pathArgument(line.one("--out")), product ? &*product : nullptr);
}

}  // namespace vxcli
