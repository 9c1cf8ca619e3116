#include "patchkit/folder_scan.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "patchformat/patch_path.h"
#include "patchkit/build_error.h"
#include "patchkit/parallel_for.h"
#include "patchkit/printable_name.h"

namespace fs = std::filesystem;

namespace vxbuild {
namespace {

std::string shown(const fs::path& p) { return "'" + printableName(p.u8string()) + "'"; }

// "'data/a.pak' in '/releases/v1'": the game's own path first, then the folder it was found in.
std::string shown(const std::string& path, const fs::path& root) {
  return "'" + printableName(path) + "' in " + shown(root);
}

void hashFile(const fs::path& root, ScannedNode& node, const std::function<void(uint64_t)>& advance) {
  std::ifstream in(nativePath(root, node.path), std::ios::binary);
  if (!in) throw BuildError("cannot open " + shown(node.path, root));
  std::vector<uint8_t> buffer(1 << 20);
  vxpatch::Sha256 hash;
  SketchBuilder sketch;
  uint64_t size = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
    size_t n = size_t(in.gcount());
    hash.update(buffer.data(), n);
    sketch.update(buffer.data(), n);
    size += n;
    advance(n);
  }
  if (in.bad()) throw BuildError("reading " + shown(node.path, root) + " failed");
  if (size != node.size) throw BuildError(shown(node.path, root) + " changed while it was read");
  node.hash = hash.finish();
  node.sketch = sketch.finish();
}

}  // namespace

fs::path nativePath(const fs::path& root, const std::string& patchPath) {
  return root / fs::u8path(patchPath);
}

FolderScan scanFolder(const fs::path& root, unsigned threads, const Progress& progress) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) throw BuildError(shown(root) + " is not a folder");
  FolderScan scan{root, {}};
  uint64_t totalBytes = 0;
  fs::recursive_directory_iterator it(root, ec);
  if (ec) throw BuildError("cannot read the folder " + shown(root) + ": " + ec.message());
  while (it != fs::recursive_directory_iterator()) {
    ScannedNode node;
    node.path = it->path().lexically_relative(root).generic_u8string();
    std::string why = vxpatch::checkPatchPath(node.path);
    if (!why.empty()) throw BuildError(shown(node.path, root) + ": " + why);
    fs::file_status st = it->symlink_status(ec);
    if (ec) throw BuildError("cannot read " + shown(node.path, root) + ": " + ec.message());
    if (fs::is_symlink(st)) {
      throw BuildError(shown(node.path, root) + " is a link; copy the file instead");
    } else if (fs::is_directory(st)) {
      node.kind = vxpatch::NodeKind::Directory;
    } else if (fs::is_regular_file(st)) {
      node.size = it->file_size(ec);
      if (ec) throw BuildError("cannot read " + shown(node.path, root) + ": " + ec.message());
      totalBytes += node.size;
    } else {
      throw BuildError(shown(node.path, root) + " is not a file or folder");
    }
    const bool descends = node.kind == vxpatch::NodeKind::Directory;
    const std::string at = node.path;
    scan.nodes.push_back(std::move(node));
    // The step after a folder opens it; any other step reads on in the folder holding `at`.
    it.increment(ec);
    if (ec) {
      std::string folder = descends ? at : fs::u8path(at).parent_path().generic_u8string();
      throw BuildError("cannot read the folder " + (folder.empty() ? shown(root) : shown(folder, root)) + ": " +
                       ec.message());
    }
  }
  std::sort(scan.nodes.begin(), scan.nodes.end(),
            [](const ScannedNode& a, const ScannedNode& b) { return a.path < b.path; });
  std::vector<std::string_view> paths;
  for (const ScannedNode& n : scan.nodes) paths.push_back(n.path);
  auto [a, b] = vxpatch::findCaseConflict(paths);
  if (!a.empty())
    throw BuildError(shown(a, root) + " and '" + printableName(b) +
                     "' differ only in case, which a Windows folder cannot hold");

  std::mutex lock;
  uint64_t done = 0;
  std::string phase = "hashing " + root.filename().u8string();
  auto advance = [&](uint64_t n) {
    if (!progress) return;
    std::lock_guard<std::mutex> hold(lock);
    done += n;
    progress(phase, done, totalBytes);
  };
  parallelFor(scan.nodes.size(), threads, [&](size_t i) {
    ScannedNode& node = scan.nodes[i];
    if (node.kind == vxpatch::NodeKind::File) hashFile(root, node, advance);
  });
  return scan;
}

}  // namespace vxbuild
