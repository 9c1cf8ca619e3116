#include <cstdio>

#include "patchformat/patch_reader.h"
#include "patchkit/change_summary.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/patch_file.h"
#include "patchkit/cli/progress_bar.h"

namespace vxcli {
namespace {

const char* kindName(vxpatch::NodeKind kind) {
  switch (kind) {
    case vxpatch::NodeKind::File: return "file";
    case vxpatch::NodeKind::Directory: return "folder";
    case vxpatch::NodeKind::Absent: break;
  }
  return "absent";
}

void printRelease(const vxpatch::Manifest& m, size_t r) {
  uint64_t deltaBytes = 0;
  for (const vxpatch::Entry& e : m.entries) {
    const vxpatch::OldState& s = vxpatch::releaseState(e, r);
    if (s.hasDelta) deltaBytes += m.blobs[s.blob].size;
  }
  std::printf("  old release %zu, %s: %s; deltas %llu bytes\n", r + 1, m.oldReleases[r].c_str(),
              vxbuild::describeChanges(vxbuild::countChanges(m, r)).c_str(),
              static_cast<unsigned long long>(deltaBytes));
}

void printFiles(const vxpatch::Manifest& m) {
  std::printf("paths:\n");
  for (const vxpatch::Entry& e : m.entries) {
    std::printf("  %s (%s", e.path.c_str(), kindName(e.newKind));
    if (e.newKind == vxpatch::NodeKind::File)
      std::printf(", %llu bytes, sha256 %s", static_cast<unsigned long long>(e.newSize), e.newHash.hex().c_str());
    std::printf(")\n");
    for (size_t r = 0; r < m.oldReleases.size(); ++r) {
      const vxpatch::OldState& s = vxpatch::releaseState(e, r);
      std::printf("    from %zu: %s", r + 1, vxpatch::changeName(vxpatch::changeFrom(e, s)));
      if (s.hasDelta) {
        std::printf(", delta %u (%llu bytes)", s.blob, static_cast<unsigned long long>(m.blobs[s.blob].size));
        for (size_t i = 0; i < s.sources.size(); ++i)
          std::printf("%s%s%s", i ? " + " : " reading ", s.sources[i].path.c_str(),
                      s.sources[i].from == vxpatch::SourceFrom::New ? " (new)" : "");
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int runInfo(const Args& args) {
  CommandLine line(args, {}, {"--help", "--files"});
  if (line.has("--help")) {
    std::fputs(helpText("info").c_str(), stdout);
    return kExitOk;
  }
  if (line.operands().size() != 1) throw UsageError("info takes one patch file");
  std::string path = line.operands()[0];
  try {
    PatchFile patch = openPatchFile(pathArgument(path));
    vxpatch::PatchReader reader(patch.source(), patch.offset);
    ProgressBar bar;
    reader.verifyAll([&](uint64_t done, uint64_t total) { bar.update("checking", done, total); });
    bar.clear();
    const vxpatch::Manifest& m = reader.manifest();
    size_t files = 0, folders = 0;
    uint64_t newBytes = 0, blobBytes = 0;
    for (const vxpatch::Entry& e : m.entries) {
      files += e.newKind == vxpatch::NodeKind::File;
      folders += e.newKind == vxpatch::NodeKind::Directory;
      newBytes += e.newSize;
    }
    for (const vxpatch::BlobInfo& b : m.blobs) blobBytes += b.size;
    std::printf("%s: patch format %u, %llu bytes", path.c_str(), reader.formatVersion(),
                static_cast<unsigned long long>(reader.totalLength()));
    if (patch.offset) std::printf(" behind an executable image of %llu bytes", static_cast<unsigned long long>(patch.offset));
    std::printf(", every checksum matches\n");
    std::printf("new release %s: %zu files (%llu bytes), %zu folders\n", m.newRelease.c_str(), files,
                static_cast<unsigned long long>(newBytes), folders);
    std::printf("%zu deltas, %llu bytes\n", m.blobs.size(), static_cast<unsigned long long>(blobBytes));
    std::printf("%zu old releases:\n", m.oldReleases.size());
    for (size_t r = 0; r < m.oldReleases.size(); ++r) printRelease(m, r);
    if (line.has("--files")) printFiles(m);
    return kExitOk;
  } catch (const vxpatch::PatchError& e) {
    std::fprintf(stderr, "patchkit info: %s: %s: %s\n", path.c_str(), vxpatch::patchErrorCodeName(e.code()),
                 e.what());
    return e.code() == vxpatch::PatchErrorCode::Io ? kExitFailed : kExitBadPatch;
  }
}

}  // namespace vxcli
