/*
 * Runs the build command: it turns the options into build settings, settles the output paths,
 * builds the patch and, if asked, joins it to the launcher as an .exe before reporting in text or
 * JSON. The order matters, since usage errors, the product file and overwriting are checked before
 * the long build starts. The patch is either a result to keep or a step towards the .exe, and that
 * choice steers the cleanup list, the temporary file and the report.
 */
#include <cstdio>
#include <optional>

#include "packaging/update_exe.h"
#include "patchformat/patch_path.h"
#include "patchkit/build_patch.h"
#include "patchkit/change_summary.h"
#include "patchkit/temporary_path.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/interrupt_cleanup.h"
#include "patchkit/cli/json_writer.h"
#include "patchkit/cli/manifest_json.h"
#include "patchkit/cli/output_guard.h"
#include "patchkit/cli/progress_bar.h"

namespace fs = std::filesystem;

namespace vxcli {
namespace {

// Zero is kept for "not given", which the build reads as all cores, so a typed 0 is refused
// instead of silently meaning the default.
unsigned parseThreads(const CommandLine& line) {
  if (!line.has("--threads")) return 0;
  std::string text = line.one("--threads");
  // The tests run left to right, so stoul sees only one to four digits: "-1" and "12345" are
  // refused before it could misread or overflow.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(text) == 0)
    throw UsageError("--threads takes a number from 1 to 9999");
  return unsigned(std::stoul(text));
}

// --memory MiB: what the whole build may hold at once.
uint64_t parseMemory(const CommandLine& line) {
  if (!line.has("--memory")) return 0;
  std::string text = line.one("--memory");
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoull(text) == 0)
    throw UsageError("--memory takes a number of MiB from 1 to 999999999");
  // Turns MiB into bytes: 512 becomes 536870912. The limit of nine digits keeps the largest result
  // near 1.05e15, well inside 64 bits.
  return std::stoull(text) << 20;
}

// A release label as the patch format allows it: 1 to 1024 bytes of UTF-8 without control characters.
std::string checkedLabel(const std::string& label) {
  // The size is in bytes, not characters, so a label with accented or non-Latin letters reaches
  // the limit with fewer characters.
  if (label.empty() || label.size() > vxpatch::kMaxLabelBytes) throw UsageError("a label has 1 to 1024 bytes");
  const std::string why = vxpatch::checkText(label);
  if (!why.empty()) throw UsageError("a label with " + why);
  return label;
}

// Reads the patch's size from disk, so it has to run while the patch is still there, even when it
// is not to be kept.
void printText(const vxpatch::Manifest& manifest, const fs::path& patch, bool kept) {
  unsigned long long size = fs::file_size(patch);
  if (kept)
    std::printf("wrote %s: %llu bytes, %zu deltas, %zu paths\n", patch.u8string().c_str(), size, manifest.blobs.size(),
                manifest.entries.size());
  else
    std::printf("made the patch: %llu bytes, %zu deltas, %zu paths (kept only inside the .exe)\n", size,
                manifest.blobs.size(), manifest.entries.size());
  for (size_t r = 0; r < manifest.oldReleases.size(); ++r)
    std::printf("from %s to %s: %s\n", manifest.oldReleases[r].c_str(), manifest.newRelease.c_str(),
                vxbuild::describeChanges(vxbuild::countChanges(manifest, r)).c_str());
}

// A null pointer means that the patch was not kept or no .exe was made. It is written as a JSON
// null, so scripts find the same keys in both cases.
void printJsonBuild(const vxpatch::Manifest& manifest, uint64_t patchBytes, const fs::path* kept, const fs::path* exe) {
  JsonWriter json;
  json.beginObject().key("patch");
  if (kept)
    json.string(kept->u8string());
  else
    json.null();
  json.key("patchBytes").number(patchBytes).key("exe");
  if (exe)
    json.string(exe->u8string()).key("exeBytes").number(fs::file_size(*exe));
  else
    json.null().key("exeBytes").null();
  json.key("deltas")
      .number(manifest.blobs.size())
      .key("paths")
      .number(manifest.entries.size())
      .key("newRelease")
      .string(manifest.newRelease)
      .key("oldReleases")
      .beginArray();
  for (size_t r = 0; r < manifest.oldReleases.size(); ++r) {
    json.beginObject();
    writeReleaseFields(json, manifest, r);
    json.endObject();
  }
  printJson(json.endArray().endObject());
}

}  // namespace

int runBuild(const Args& args) {
  CommandLine line(args,
                   {"--old", "--new", "--out", "--threads", "--memory", "--launcher", "--exe", "--label", "--new-label",
                    "--product"},
                   {"--help", "--json", "--force", "--separate-deltas"});
  if (printedHelp(line, "build")) return kExitOk;
  if (!line.operands().empty()) throw UsageError("build takes no operand '" + line.operands()[0] + "'");
  vxbuild::BuildOptions options;
  if (line.all("--old").empty()) throw UsageError("--old is required");
  for (const std::string& folder : line.all("--old")) options.oldFolders.push_back(pathArgument(folder));
  options.newFolder = pathArgument(line.one("--new"));
  // Labels belong to the old folders by position: one label for two folders could not say which of
  // them it names, so the counts must match.
  if (line.has("--label") && line.all("--label").size() != options.oldFolders.size())
    throw UsageError("give --label once for each --old, in the same order, or not at all");
  for (const std::string& label : line.all("--label")) options.oldLabels.push_back(checkedLabel(label));
  if (line.has("--new-label")) options.newLabel = checkedLabel(line.one("--new-label"));
  // Either option alone already counts as asking for an .exe, so that the next check can refuse
  // the lone one instead of ignoring it.
  const bool makeExe = line.has("--exe") || line.has("--launcher");
  if (makeExe && !(line.has("--exe") && line.has("--launcher"))) throw UsageError("--launcher and --exe go together");
  if (!makeExe && !line.has("--out")) throw UsageError("--out is required");
  if (line.has("--product") && !makeExe) throw UsageError("--product goes with --exe");
  // Checked before the long build, not after it.
  const std::optional<vxpack::Product> product = productOption(line);
  // Besides fetching the value, one() refuses an option that was given twice.
  const fs::path exe = makeExe ? pathArgument(line.one("--exe")) : fs::path();
  const fs::path launcher = makeExe ? pathArgument(line.one("--launcher")) : fs::path();
  // Without --out the patch lives beside the .exe only until it is packaged.
  const bool keepPatch = line.has("--out");
  // With --exe game.exe and no --out, the patch is built as game.exe.patch.
  options.out = keepPatch ? pathArgument(line.one("--out")) : fs::path(exe.string() + ".patch");
  options.threads = parseThreads(line);
  options.memoryBudget = parseMemory(line);
  options.separateDeltas = line.has("--separate-deltas");

  refuseRepeatedFolders(options.oldFolders, options.newFolder);
  // The release folders and the launcher count as inputs, the results and their scratch files as
  // outputs, so that a single check compares them all before buildPatch starts.
  std::vector<fs::path> inputs = options.oldFolders;
  inputs.push_back(options.newFolder);
  Outputs outputs;
  outputs.files.push_back(options.out);
  outputs.scratch = vxbuild::scratchPathsOf(options.out);
  if (makeExe) {
    inputs.push_back(launcher);
    outputs.files.push_back(exe);
    outputs.scratch.push_back(vxpack::partialExePath(exe));
  }
  outputs.force = line.has("--force");
  refuseOverwriting(inputs, outputs);

  // A patch named by --out and the final .exe are left off this list, because an interrupt must
  // not delete a finished file or one from an earlier run at those paths.
  std::vector<fs::path> halfMade = outputs.scratch;
  if (!keepPatch) halfMade.push_back(options.out);
  InterruptCleanup cleanup(halfMade);
  ProgressBar bar;
  // The lambda refers to the local bar, so progress may be called only while this function runs.
  options.progress = [&](const std::string& phase, uint64_t done, uint64_t total) { bar.update(phase, done, total); };
  vxpatch::Manifest manifest = vxbuild::buildPatch(options);
  // Only now is the patch at options.out this run's own; without --out it lives until packaged.
  std::optional<vxbuild::TemporaryPath> temporaryPatch;
  if (!keepPatch) temporaryPatch.emplace(options.out);
  bar.clear();
  const uint64_t patchBytes = fs::file_size(options.out);
  if (makeExe) vxcli::writeUpdateExe(launcher, options.out, exe, product ? &*product : nullptr);
  if (line.has("--json")) {
    printJsonBuild(manifest, patchBytes, keepPatch ? &options.out : nullptr, makeExe ? &exe : nullptr);
  } else {
    printText(manifest, options.out, keepPatch);
    if (makeExe) printExeWritten(exe);
  }
  return kExitOk;
}

}  // namespace vxcli
