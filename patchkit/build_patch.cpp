/*
 * Builds a patch from old release folders and a new one: scan, plan, encode the deltas into a
 * spool folder, write the container, read it back, and move it into place. The plan's manifest
 * runs through all of it, and the encoded blobs fill in its sizes and hashes before it is written.
 * The finished file appears under its real name only after the check has passed, so a failure
 * before that leaves a patch already there as it was.
 */
#include "patchkit/build_patch.h"

#include <fstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "patchformat/patch_reader.h"
#include "patchformat/patch_writer.h"
#include "patchkit/build_error.h"
#include "patchkit/build_memory.h"
#include "patchkit/delta_encoding.h"
#include "patchkit/machine_memory.h"
#include "patchkit/temporary_path.h"

namespace fs = std::filesystem;

namespace vxbuild {
namespace {

// Planning lets go of many small blocks (the index of every old file's sketch); glibc keeps them
// unless asked, and the deltas' budget would then start gigabytes late on a large folder.
void returnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void copyStream(vxcodec::InputStream& in, vxcodec::OutputStream& out) {
  std::vector<uint8_t> buffer(1 << 20);
  while (size_t n = in.read(buffer.data(), buffer.size())) out.write(buffer.data(), n);
}

}  // namespace

std::string releaseLabel(const fs::path& folder) {
  fs::path p = fs::absolute(folder).lexically_normal();
  // A trailing slash leaves the file name empty: "rel/1.2/" steps up to "rel/1.2" and gives "1.2".
  if (p.filename().empty()) p = p.parent_path();
  return p.filename().u8string();
}

std::vector<fs::path> scratchPathsOf(const fs::path& out) {
  // Both names extend the output's own path, so they lie beside it and the final rename stays
  // within one folder.
  fs::path full = fs::absolute(out);
  return {full.string() + ".blobs", full.string() + ".partial"};
}

vxpatch::Manifest buildPatch(const BuildOptions& options) {
  // Labels pair with old folders by position, so a list of another length is refused; an empty
  // list means that each folder's name is used.
  if (!options.oldLabels.empty() && options.oldLabels.size() != options.oldFolders.size())
    throw BuildError("one label is needed for each old folder");
  std::vector<FolderScan> olds;
  std::vector<std::string> labels = options.oldLabels;
  for (size_t i = 0; i < options.oldFolders.size(); ++i) {
    olds.push_back(scanFolder(options.oldFolders[i], options.threads, options.progress));
    if (options.oldLabels.empty()) labels.push_back(releaseLabel(options.oldFolders[i]));
  }
  FolderScan newer = scanFolder(options.newFolder, options.threads, options.progress);
  const uint64_t budget = options.memoryBudget ? options.memoryBudget : defaultMemoryBudget();
  // Planning is estimated from the scans alone, so a budget that is too small is refused before
  // the plan is made.
  uint64_t held = kProgramMemory + scanMemory(newer) + planningMemory(olds, newer);
  for (const FolderScan& old : olds) held += scanMemory(old);
  if (held >= budget)
    throw BudgetTooSmall("the memory budget of " + mib(budget) +
                         " is too small: the folders' lists and the planning alone take about " + mib(held));
  PatchPlan plan =
      planPatch(olds, labels, newer, options.newLabel.empty() ? releaseLabel(options.newFolder) : options.newLabel,
                options.separateDeltas);
  returnFreedMemory();

  fs::path out = fs::absolute(options.out);
  const std::vector<fs::path> scratch = scratchPathsOf(out);
  TemporaryPath spool(scratch[0]);
  std::error_code ec;
  fs::create_directories(spool.path(), ec);
  if (ec) throw BuildError("cannot make '" + spool.path().u8string() + "': " + ec.message());
  EncodeSettings settings;
  settings.threads = options.threads;
  settings.memoryBudget = budget;
  settings.spoolFolder = spool.path();
  // Declared after spool, so blobs is destroyed first, and the spill files are closed and removed
  // before the folder holding them is dealt with.
  auto blobs = encodeDeltas(plan, olds, newer, settings, options.progress);
  // blobs[i] belongs to manifest.blobs[i]. These values are known only after encoding, and
  // writePatch needs them in the manifest.
  for (size_t i = 0; i < blobs.size(); ++i) {
    plan.manifest.blobs[i].size = blobs[i].spool->size();
    plan.manifest.blobs[i].hash = blobs[i].spool->hash();
    plan.manifest.blobs[i].outputHash = blobs[i].outputHash;
    plan.manifest.blobs[i].scratch = blobs[i].spool->scratch();
  }

  TemporaryPath partial(scratch[1]);
  {
    std::ofstream file(partial.path(), std::ios::binary | std::ios::trunc);
    if (!file) throw BuildError("cannot write '" + partial.path().u8string() + "'");
    try {
      vxpatch::writePatch(
          plan.manifest, [&](uint32_t i, vxcodec::OutputStream& o) { copyStream(*blobs[i].spool->read(), o); }, file);
    } catch (const std::runtime_error& e) {
      // Failures of the writer, and of reading a spooled delta inside the callback, are both
      // reported as a BuildError.
      throw BuildError(std::string("writing the patch: ") + e.what());
    }
    file.close();
    // Checked after close, as the last buffered bytes may fail to reach the disk only then.
    if (!file) throw BuildError("writing '" + partial.path().u8string() + "' failed (disk full?)");
  }
  vxpatch::Manifest written;
  try {
    // The source and reader end with this block, ahead of the rename, and so the manifest is
    // copied out to written.
    vxpatch::FileByteSource file(partial.path());
    vxpatch::PatchReader reader(file);
    reader.verifyAll([&](uint64_t done, uint64_t total) {
      if (options.progress) options.progress("checking", done, total);
    });
    written = reader.manifest();
  } catch (const vxpatch::PatchError& e) {
    throw BuildError(std::string("the patch just written does not read back: ") + e.what());
  }
  // Replaces an existing file at out. The error code form is used so that a failure becomes a
  // BuildError naming the path.
  fs::rename(partial.path(), out, ec);
  if (ec) throw BuildError("cannot put the patch at '" + out.u8string() + "': " + ec.message());
  return written;
}

}  // namespace vxbuild
