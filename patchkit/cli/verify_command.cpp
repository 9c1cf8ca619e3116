/*
 * Compares a folder with the releases a patch knows and reports, as text or JSON, whether it is
 * the new release, an old one or neither. runVerify reads the patch, gets one FolderVerdict from
 * verifyFolder and hands it to a printer and to exitCodeOf, so the report and the exit code rest
 * on the same result. All three test the verdict in the same order: nothing to compare, new, then
 * whether any old release matched. Release indexes count from 0 inside and from 1 in what is
 * printed.
 */
#include <algorithm>
#include <cstdio>

#include "patchapply/kept_files.h"
#include "patchapply/verify_folder.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/folder_access.h"
#include "patchkit/cli/json_writer.h"
#include "patchkit/cli/manifest_json.h"
#include "patchkit/cli/patch_file.h"
#include "patchkit/cli/progress_bar.h"

namespace vxcli {
namespace {

std::string releaseList(const vxpatch::Manifest& m, const std::vector<size_t>& releases) {
  std::string text;
  for (size_t r : releases) {
    if (!text.empty()) text += ", ";
    // Index 0 with the label "1.0" becomes "1 (1.0)"; an empty list gives an empty string.
    text += std::to_string(r + 1) + " (" + m.oldReleases[r] + ")";
  }
  return text;
}

// What the old releases of a difference had at its path (they share one state).
vxpatch::NodeKind oldKindOf(const vxpatch::Manifest& m, const vxapply::PathDifference& d) {
  // The entry is dereferenced and front() taken without a test, so the path must be in the
  // manifest and d.releases must not be empty. Both callers ask only when d.found is Old.
  return vxpatch::releaseState(*vxpatch::findEntry(m, d.path), d.releases.front()).kind;
}

const char* foundName(vxapply::Found found) {
  switch (found) {
    case vxapply::Found::Old:
      return "old";
    case vxapply::Found::Missing:
      return "missing";
    case vxapply::Found::Unknown:
      return "unknown";
    // New leaves the switch for the return below it, which also gives a value on the path where no
    // case matches.
    case vxapply::Found::New:
      break;
  }
  return "new";
}

std::string describe(const vxpatch::Manifest& m, const vxapply::PathDifference& d) {
  switch (d.found) {
    case vxapply::Found::Old: {
      std::string releases = "old release " + releaseList(m, d.releases);
      switch (oldKindOf(m, d)) {
        case vxpatch::NodeKind::Absent:
          return "not there, as in " + releases;
        case vxpatch::NodeKind::Directory:
          return "a folder, as in " + releases;
        case vxpatch::NodeKind::File:
          return "the file of " + releases;
      }
      break;
    }
    case vxapply::Found::Missing:
      return "missing";
    case vxapply::Found::Unknown:
      return "unknown to the patch";
    case vxapply::Found::New:
      break;
  }
  return "as in the new release";
}

int exitCodeOf(const vxapply::FolderVerdict& verdict) {
  if (verdict.nothingToCompare) return kExitUnknownFolder;
  if (verdict.isNew) return kExitOk;
  if (verdict.oldReleases.empty()) return kExitUnknownFolder;
  // Several old releases can match; the first in the list decides the code. front() relies on the
  // test for an empty list just above.
  return exitForOldRelease(verdict.oldReleases.front());
}

void printText(const std::string& patch, const std::string& folder, const vxpatch::Manifest& m,
               const vxapply::FolderVerdict& verdict) {
  if (verdict.nothingToCompare) {
    std::printf("%s lists no paths: nothing to compare\n", patch.c_str());
    return;
  }
  if (verdict.isNew) {
    std::printf("%s is the new release (%s)\n", folder.c_str(), m.newRelease.c_str());
    return;
  }
  if (!verdict.oldReleases.empty())
    std::printf("%s is old release %s; the patch changes %zu paths:\n", folder.c_str(),
                releaseList(m, verdict.oldReleases).c_str(), verdict.notNew.size());
  else
    std::printf("%s is none of the patch's releases; %zu paths differ from the new release:\n", folder.c_str(),
                verdict.notNew.size());
  for (const vxapply::PathDifference& d : verdict.notNew)
    std::printf("  %s: %s\n", d.path.c_str(), describe(m, d).c_str());
  if (verdict.keptFilesChanged) std::printf("  %s\n", vxapply::kKeptFilesChanged);
}

void printJsonVerdict(const vxpatch::Manifest& m, const vxapply::FolderVerdict& verdict) {
  JsonWriter json;
  json.beginObject()
      .key("verdict")
      .string(verdict.nothingToCompare      ? "nothing to compare"
              : verdict.isNew               ? "new"
              : verdict.oldReleases.empty() ? "neither"
                                            : "old")
      .key("newRelease")
      .string(m.newRelease)
      .key("oldReleases")
      .beginArray();
  for (size_t r : verdict.oldReleases)
    json.beginObject().key("index").number(r + 1).key("label").string(m.oldReleases[r]).endObject();
  json.endArray().key("differences").beginArray();
  for (const vxapply::PathDifference& d : verdict.notNew) {
    json.beginObject().key("path").string(d.path).key("found").string(foundName(d.found));
    // Only an Old difference gets "kind" and "releases", since oldKindOf reads the first of its
    // releases. Readers of the JSON must expect both keys to be absent otherwise.
    if (d.found == vxapply::Found::Old) {
      json.key("kind").string(kindName(oldKindOf(m, d))).key("releases").beginArray();
      for (size_t r : d.releases) json.number(r + 1);
      json.endArray();
    }
    json.endObject();
  }
  printJson(json.endArray().key("keptFilesChanged").boolean(verdict.keptFilesChanged).endObject());
}

}  // namespace

int runVerify(const Args& args) {
  CommandLine line(args, {}, {"--help", "--json"});
  if (printedHelp(line, "verify")) return kExitOk;
  if (line.operands().size() != 2) throw UsageError("verify takes a patch file and a folder");
  const std::string& folderPath = line.operands()[1];
  // Declared before the work starts, so that its destructor also wipes the line when an exception
  // from the steps below unwinds through here.
  ProgressBar bar;
  CheckedPatch patch = readCheckedPatch(
      line.operands()[0], [&](uint64_t done, uint64_t total) { bar.update("checking the patch", done, total); });
  // verifyFolder is given no progress callback, so the bar stays at 0.0% until it returns. A total
  // of 0 would show 100.0% instead.
  bar.update("comparing files", 0, 1);
  const vxpatch::Manifest& manifest = patch.reader->manifest();
  vxapply::FolderVerdict verdict = vxapply::verifyFolder(manifest, *vxbuild::openFolder(pathArgument(folderPath)));
  // The bar must go before the report is printed, as stdout and stderr may be the same terminal.
  bar.clear();
  if (line.has("--json"))
    printJsonVerdict(manifest, verdict);
  else
    printText(line.operands()[0], folderPath, manifest, verdict);
  return exitCodeOf(verdict);
}

}  // namespace vxcli
