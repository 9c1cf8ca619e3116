#include <cstdio>

#include "patchkit/build_patch.h"
#include "patchkit/change_summary.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/progress_bar.h"

namespace vxcli {
namespace {

unsigned parseThreads(const CommandLine& line) {
  if (!line.has("--threads")) return 0;
  std::string text = line.one("--threads");
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(text) == 0)
    throw UsageError("--threads takes a number from 1 to 9999");
  return unsigned(std::stoul(text));
}

}  // namespace

int runBuild(const Args& args) {
  CommandLine line(args, {"--old", "--new", "--out", "--threads", "--launcher", "--exe", "--product"},
                   {"--help"});
  if (line.has("--help")) {
    std::fputs(helpText("build").c_str(), stdout);
    return kExitOk;
  }
  if (!line.operands().empty()) throw UsageError("build takes no operand '" + line.operands()[0] + "'");
  vxbuild::BuildOptions options;
  if (line.all("--old").empty()) throw UsageError("--old is required");
  for (const std::string& dir : line.all("--old")) options.oldFolders.push_back(pathArgument(dir));
  options.newFolder = pathArgument(line.one("--new"));
  const bool makeExe = line.has("--exe") || line.has("--launcher");
  if (makeExe && !(line.has("--exe") && line.has("--launcher")))
    throw UsageError("--launcher and --exe go together");
  if (!makeExe && !line.has("--out")) throw UsageError("--out is required");
  if (line.has("--product") && !makeExe) throw UsageError("--product goes with --exe");
  // Checked before the long build, not after it.
  std::optional<vxpack::Product> product;
  try {
    product = productOption(line);
  } catch (const vxpack::ProductError& e) {
    return reportProductError("build", e);
  }
  const std::filesystem::path exe = makeExe ? pathArgument(line.one("--exe")) : std::filesystem::path();
  // Without --out the patch lives beside the .exe only until it is packaged.
  const bool keepPatch = line.has("--out");
  options.out = keepPatch ? pathArgument(line.one("--out")) : std::filesystem::path(exe.string() + ".patch");
  options.threads = parseThreads(line);
  ProgressBar bar;
  options.progress = [&](const std::string& phase, uint64_t done, uint64_t total) {
    bar.update(phase, done, total);
  };
  vxpatch::Manifest manifest = vxbuild::buildPatch(options);
  bar.clear();

  uint64_t size = std::filesystem::file_size(options.out);
  std::printf("wrote %s: %llu bytes, %zu deltas, %zu paths\n", options.out.u8string().c_str(),
              static_cast<unsigned long long>(size), manifest.blobs.size(), manifest.entries.size());
  for (size_t r = 0; r < manifest.oldReleases.size(); ++r)
    std::printf("from %s to %s: %s\n", manifest.oldReleases[r].c_str(), manifest.newRelease.c_str(),
                vxbuild::describeChanges(vxbuild::countChanges(manifest, r)).c_str());
  if (!makeExe) return kExitOk;
  int code = kExitFailed;
  try {
    code = vxcli::writeUpdateExe(pathArgument(line.one("--launcher")), options.out, exe,
                                 product ? &*product : nullptr);
  } catch (...) {
    if (!keepPatch) std::filesystem::remove(options.out);
    throw;
  }
  if (!keepPatch) std::filesystem::remove(options.out);
  return code;
}

}  // namespace vxcli
