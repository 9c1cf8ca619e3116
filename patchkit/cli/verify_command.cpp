#include <cstdio>

#include "patchapply/verify_folder.h"
#include "patchformat/patch_reader.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/folder_access.h"
#include "patchkit/cli/patch_file.h"
#include "patchkit/cli/progress_bar.h"

namespace vxcli {
namespace {

std::string releaseList(const vxpatch::Manifest& m, const std::vector<size_t>& releases) {
  std::string text;
  for (size_t r : releases) {
    if (!text.empty()) text += ", ";
    text += std::to_string(r + 1) + " (" + m.oldReleases[r] + ")";
  }
  return text;
}

std::string describe(const vxpatch::Manifest& m, const vxapply::PathDifference& d) {
  switch (d.found) {
    case vxapply::Found::Old: return "as in old release " + releaseList(m, d.releases);
    case vxapply::Found::Missing: return "missing";
    case vxapply::Found::Unknown: return "unknown to the patch";
    case vxapply::Found::New: break;
  }
  return "as in the new release";
}

}  // namespace

int runVerify(const Args& args) {
  CommandLine line(args, {}, {"--help"});
  if (line.has("--help")) {
    std::fputs(helpText("verify").c_str(), stdout);
    return kExitOk;
  }
  if (line.operands().size() != 2) throw UsageError("verify takes a patch file and a folder");
  const std::string& patchPath = line.operands()[0];
  const std::string& folderPath = line.operands()[1];
  std::vector<size_t> releases;
  vxapply::FolderVerdict verdict;
  vxpatch::Manifest manifest;
  try {
    PatchFile patch = openPatchFile(pathArgument(patchPath));
    vxpatch::PatchReader reader(*patch.source, patch.offset);
    ProgressBar bar;
    reader.verifyAll([&](uint64_t done, uint64_t total) { bar.update("checking the patch", done, total); });
    bar.update("comparing files", 0, 1);
    manifest = reader.manifest();
    verdict = vxapply::verifyFolder(manifest, *openFolder(pathArgument(folderPath)));
  } catch (const vxpatch::PatchError& e) {
    std::fprintf(stderr, "patchkit verify: %s: %s: %s\n", patchPath.c_str(),
                 vxpatch::patchErrorCodeName(e.code()), e.what());
    return e.code() == vxpatch::PatchErrorCode::Io ? kExitFailed : kExitBadPatch;
  } catch (const vxapply::FsError& e) {
    std::fprintf(stderr, "patchkit verify: %s\n", e.what());
    return kExitFailed;
  }
  if (verdict.nothingToCompare) {
    std::printf("%s lists no paths: nothing to compare\n", patchPath.c_str());
    return kExitUnknownFolder;
  }
  if (verdict.isNew) {
    std::printf("%s is the new release (%s)\n", folderPath.c_str(), manifest.newRelease.c_str());
    return kExitOk;
  }
  if (!verdict.oldReleases.empty())
    std::printf("%s is old release %s; the patch changes %zu paths:\n", folderPath.c_str(),
                releaseList(manifest, verdict.oldReleases).c_str(), verdict.notNew.size());
  else
    std::printf("%s is none of the patch's releases; %zu paths differ from the new release:\n",
                folderPath.c_str(), verdict.notNew.size());
  for (const vxapply::PathDifference& d : verdict.notNew)
    std::printf("  %s: %s\n", d.path.c_str(), describe(manifest, d).c_str());
  return verdict.oldReleases.empty() ? kExitUnknownFolder : kExitOk;
}

}  // namespace vxcli
