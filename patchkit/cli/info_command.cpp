/*
 * Checks one patch completely and then reports what it holds, as text or as JSON. runInfo parses
 * the command line, gets a CheckedPatch from readCheckedPatch and hands it to printText or
 * printJsonInfo. Both take their sums from totalsOf and deltaBytesOf, so the two forms agree on
 * the numbers. The listing of single paths is added only with --files. Old releases are indexed
 * from 0 in the code and numbered from 1 in what is printed.
 */
#include <cstdio>
#include <set>
#include <string>

#include "patchformat/patch_reader.h"
#include "patchkit/change_summary.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/json_writer.h"
#include "patchkit/cli/manifest_json.h"
#include "patchkit/cli/patch_file.h"
#include "patchkit/cli/progress_bar.h"

namespace vxcli {
namespace {

// A blob that makes several files of the release counts once.
uint64_t deltaBytesOf(const vxpatch::Manifest& m, size_t r) {
  // Holds blob indices, not sizes: if two entries both use blob 3 of 500 bytes, the result grows
  // by 500, while two different blobs of 500 bytes still add 1000.
  std::set<uint32_t> used;
  for (const vxpatch::Entry& e : m.entries) {
    const vxpatch::OldState& s = vxpatch::releaseState(e, r);
    if (s.hasDelta) used.insert(s.blob);
  }
  uint64_t bytes = 0;
  for (uint32_t blob : used) bytes += m.blobs[blob].size;
  return bytes;
}

// The bytes of the new file's SHA-256 that the patch holds.
std::string storedHash(const vxpatch::Entry& e) { return e.newHash.hex().substr(0, 2 * size_t(e.newHashBytes)); }

// Sums over the whole patch, independent of which old release a player has.
struct Totals {
  size_t files = 0, folders = 0, unsized = 0;  // unsized: kept files listed without their size
  uint64_t newBytes = 0, blobBytes = 0;
};

// Each comparison adds 1 or 0, so an entry that is absent from the new release raises neither the
// file count nor the folder count.
Totals totalsOf(const vxpatch::Manifest& m) {
  Totals t;
  for (const vxpatch::Entry& e : m.entries) {
    t.files += e.newKind == vxpatch::NodeKind::File;
    t.folders += e.newKind == vxpatch::NodeKind::Directory;
    t.newBytes += e.newSize;
    t.unsized += e.newKind == vxpatch::NodeKind::File && !vxpatch::sizeListed(e);
  }
  // Summed from the blob table, not from the entries. A blob that serves two old releases counts
  // once here but in both results of deltaBytesOf, so the figures per release can add up to more
  // than this total.
  for (const vxpatch::BlobInfo& b : m.blobs) t.blobBytes += b.size;
  return t;
}

// Prints a line for each entry as it is in the new release, then below it a line for each old
// release that says how a player gets from there to the new state.
void printFiles(const vxpatch::Manifest& m) {
  std::printf("paths:\n");
  for (const vxpatch::Entry& e : m.entries) {
    std::printf("  %s (%s", e.path.c_str(), kindName(e.newKind));
    // The size is left out when the manifest does not list it, so that no misleading number is
    // shown.
    if (vxpatch::sizeListed(e)) std::printf(", %llu bytes", static_cast<unsigned long long>(e.newSize));
    if (e.newKind == vxpatch::NodeKind::File) std::printf(", sha256 %s", storedHash(e).c_str());
    std::printf(")\n");
    for (size_t r = 0; r < m.oldReleases.size(); ++r) {
      const vxpatch::OldState& s = vxpatch::releaseState(e, r);
      std::printf("    from %zu: %s", r + 1, vxpatch::changeName(vxpatch::changeFrom(e, s)));
      if (s.hasDelta) {
        std::printf(", delta %u (%llu bytes)", s.blob, static_cast<unsigned long long>(m.blobs[s.blob].size));
        // The first source is introduced by " reading " and later ones by " + ". Sources a and b,
        // with b taken from the new release, give " reading a + b (new)".
        for (size_t i = 0; i < s.sources.size(); ++i)
          std::printf("%s%s%s", i ? " + " : " reading ", s.sources[i].path.c_str(),
                      s.sources[i].from == vxpatch::SourceFrom::New ? " (new)" : "");
      }
      std::printf("\n");
    }
  }
}

void printText(const std::string& path, const CheckedPatch& patch, bool files) {
  const vxpatch::Manifest& m = patch.reader->manifest();
  Totals t = totalsOf(m);
  std::printf("%s: patch format %u, %llu bytes", path.c_str(), patch.reader->formatVersion(),
              static_cast<unsigned long long>(patch.reader->totalLength()));
  // The offset stays 0 for a patch file of its own; openPatchFile sets it when the patch sits
  // behind an executable's image.
  if (patch.file.offset)
    std::printf(" behind an executable image of %llu bytes", static_cast<unsigned long long>(patch.file.offset));
  // This holds because readCheckedPatch has run verifyAll before it hands out a CheckedPatch, and
  // a fault there ends the command with an exception.
  std::printf(", every checksum matches\n");
  std::printf("new release %s: %zu files (%llu bytes, and %zu kept files listed without their size), %zu folders\n",
              m.newRelease.c_str(), t.files, static_cast<unsigned long long>(t.newBytes), t.unsized, t.folders);
  std::printf("%zu deltas, %llu bytes\n", m.blobs.size(), static_cast<unsigned long long>(t.blobBytes));
  std::printf("%zu old releases:\n", m.oldReleases.size());
  for (size_t r = 0; r < m.oldReleases.size(); ++r)
    std::printf("  old release %zu, %s: %s; deltas %llu bytes\n", r + 1, m.oldReleases[r].c_str(),
                vxbuild::describeChanges(vxbuild::countChanges(m, r)).c_str(),
                static_cast<unsigned long long>(deltaBytesOf(m, r)));
  if (files) printFiles(m);
}

// Adds a "paths" member to the object the caller has open, and leaves that object open.
void writeJsonPaths(JsonWriter& json, const vxpatch::Manifest& m) {
  json.key("paths").beginArray();
  for (const vxpatch::Entry& e : m.entries) {
    json.beginObject().key("path").string(e.path).key("kind").string(kindName(e.newKind));
    // The "bytes" key is missing, not 0, when the size is not listed, so a script can tell an
    // unknown size from an empty file.
    if (vxpatch::sizeListed(e)) json.key("bytes").number(e.newSize);
    if (e.newKind == vxpatch::NodeKind::File) json.key("sha256").string(storedHash(e));
    json.key("from").beginArray();
    for (size_t r = 0; r < m.oldReleases.size(); ++r) {
      const vxpatch::OldState& s = vxpatch::releaseState(e, r);
      json.beginObject().key("release").number(r + 1).key("change").string(changeKey(vxpatch::changeFrom(e, s)));
      // "delta", "deltaBytes" and "sources" appear together or not at all; s.blob is read only
      // when hasDelta is set.
      if (s.hasDelta) {
        json.key("delta").number(s.blob).key("deltaBytes").number(m.blobs[s.blob].size).key("sources").beginArray();
        for (const vxpatch::DeltaSource& source : s.sources)
          json.beginObject()
              .key("path")
              .string(source.path)
              .key("origin")
              .string(source.from == vxpatch::SourceFrom::New ? "new" : "old")
              .endObject();
        json.endArray();
      }
      json.endObject();
    }
    // Closes "from" first, then the object of this path.
    json.endArray().endObject();
  }
  json.endArray();
}

// Unlike the text form, this always gives "offset", with 0 for a patch that starts its file.
void printJsonInfo(const CheckedPatch& patch, bool files) {
  const vxpatch::Manifest& m = patch.reader->manifest();
  Totals t = totalsOf(m);
  JsonWriter json;
  json.beginObject()
      .key("format")
      .number(patch.reader->formatVersion())
      .key("bytes")
      .number(patch.reader->totalLength())
      .key("offset")
      .number(patch.file.offset)
      .key("newRelease")
      .beginObject()
      .key("label")
      .string(m.newRelease)
      .key("files")
      .number(t.files)
      .key("bytes")
      .number(t.newBytes)
      .key("unsizedFiles")
      .number(t.unsized)
      .key("folders")
      .number(t.folders)
      .endObject()
      .key("deltas")
      .beginObject()
      .key("count")
      .number(m.blobs.size())
      .key("bytes")
      .number(t.blobBytes)
      .endObject();
  json.key("oldReleases").beginArray();
  for (size_t r = 0; r < m.oldReleases.size(); ++r) {
    json.beginObject();
    writeReleaseFields(json, m, r);
    // writeReleaseFields leaves the release's object open, which is why "deltaBytes" can still be
    // added before it is closed.
    json.key("deltaBytes").number(deltaBytesOf(m, r)).endObject();
  }
  json.endArray();
  // Must come after "oldReleases" is closed and before the outermost object is, so that "paths"
  // becomes a member of the latter.
  if (files) writeJsonPaths(json, m);
  printJson(json.endObject());
}

}  // namespace

int runInfo(const Args& args) {
  CommandLine line(args, {}, {"--help", "--files", "--json"});
  // Help comes before the operand check, so 'info --help' works without a patch file.
  if (printedHelp(line, "info")) return kExitOk;
  if (line.operands().size() != 1) throw UsageError("info takes one patch file");
  const std::string& path = line.operands()[0];
  ProgressBar bar;
  CheckedPatch patch =
      readCheckedPatch(path, [&](uint64_t done, uint64_t total) { bar.update("checking", done, total); });
  // The bar is cleared before the report is printed, so the two do not mix on a terminal.
  bar.clear();
  if (line.has("--json"))
    printJsonInfo(patch, line.has("--files"));
  else
    printText(path, patch, line.has("--files"));
  return kExitOk;
}

}  // namespace vxcli
