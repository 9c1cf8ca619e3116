/*
 * Builds the node list in two passes: the first checks each listed path and kind on the calling
 * thread and adds up file sizes, the second reads contents in parallel for the hashes and
 * sketches. Bad paths, links and case conflicts therefore throw before any content is read. The
 * second pass works through pointers into the node vector, so the vector must be complete and
 * sorted before they are taken and must not grow or be reordered afterwards.
 */
#include "patchkit/folder_scan.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "codec/parallel_for.h"
#include "patchformat/patch_path.h"
#include "patchkit/build_error.h"
#include "patchkit/folder_listing.h"
#include "patchkit/printable_name.h"

namespace fs = std::filesystem;

namespace vxbuild {
namespace {

std::string shown(const std::string& path, const fs::path& root) { return quotedName(path, root.u8string()); }

// `openable` is the root as files open under it (openableFolder); `root` as the user gave it.
void hashFile(const fs::path& openable, const fs::path& root, ScannedNode& node,
              const std::function<void(uint64_t)>& advance) {
  std::ifstream in(nativePath(openable, node.path), std::ios::binary);
  if (!in) throw BuildError("cannot open " + shown(node.path, root));
  std::vector<uint8_t> buffer(1 << 20);
  vxpatch::Sha256 hash;
  SketchBuilder sketch;
  uint64_t size = 0;
  // The last, short read sets the stream's fail state, yet gcount still gives its bytes, so the
  // tail is hashed before the loop ends. A file of 2.5 MiB takes reads of 1, 1 and 0.5 MiB.
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
    size_t n = size_t(in.gcount());
    hash.update(buffer.data(), n);
    sketch.update(buffer.data(), n);
    size += n;
    advance(n);
  }
  if (in.bad()) throw BuildError("reading " + shown(node.path, root) + " failed");
  // The expected size comes from the listing, so a file that grew or shrank since then is refused
  // instead of being recorded with a size that does not fit its hash.
  if (size != node.size) throw BuildError(shown(node.path, root) + " changed while it was read");
  node.hash = hash.finish();
  node.sketch = sketch.finish();
}

}  // namespace

fs::path nativePath(const fs::path& root, const std::string& patchPath) {
  // Preferred separators: a \\?\ path is taken literally, '/' and all.
  return (root / fs::u8path(patchPath)).make_preferred();
}

FolderScan scanFolder(const fs::path& root, unsigned threads, const Progress& progress) {
  FolderScan scan{openableFolder(root), {}};
  uint64_t totalBytes = 0;
  for (ListedNode& listed : listTree(root)) {
    ScannedNode node;
    node.path = std::move(listed.path);
    std::string why = vxpatch::checkPatchPath(node.path);
    if (!why.empty()) throw BuildError(shown(node.path, root) + ": " + why);
    switch (listed.kind) {
      case ListedKind::Link:
        throw BuildError(shown(node.path, root) + " is a link; copy the file instead");
      case ListedKind::Other:
        throw BuildError(shown(node.path, root) + " is not a file or folder");
      case ListedKind::Folder:
        node.kind = vxpatch::NodeKind::Directory;
        break;
      case ListedKind::File:
        node.size = listed.size;
        totalBytes += node.size;
        break;
    }
    scan.nodes.push_back(std::move(node));
  }
  std::sort(scan.nodes.begin(), scan.nodes.end(),
            [](const ScannedNode& a, const ScannedNode& b) { return a.path < b.path; });
  std::vector<std::string_view> paths;
  for (const ScannedNode& n : scan.nodes) paths.push_back(n.path);
  // The views point into the nodes' own strings, so the nodes stay untouched while they are in
  // use. An empty first name means no conflict.
  auto [a, b] = vxpatch::findCaseConflict(paths);
  if (!a.empty())
    throw BuildError(shown(a, root) + " and '" + printableName(b) +
                     "' differ only in case, which a Windows folder cannot hold");

  std::mutex lock;
  uint64_t done = 0;
  std::string phase = "hashing " + root.filename().u8string();
  auto advance = [&](uint64_t n) {
    if (!progress) return;
    // Held through the callback as well: workers report one at a time, and the count they pass
    // never goes backwards.
    std::lock_guard<std::mutex> hold(lock);
    done += n;
    progress(phase, done, totalBytes);
  };
  // Largest first, so the threads finish together instead of one hashing a late large pack alone.
  std::vector<ScannedNode*> files;
  for (ScannedNode& node : scan.nodes)
    if (node.kind == vxpatch::NodeKind::File) files.push_back(&node);
  std::stable_sort(files.begin(), files.end(),
                   [](const ScannedNode* a, const ScannedNode* b) { return a->size > b->size; });
  vxcodec::parallelFor(files.size(), threads, [&](size_t i) { hashFile(scan.root, root, *files[i], advance); });
  return scan;
}

}  // namespace vxbuild
