// Writes a few valid manifests into a folder, as the fuzzer's starting corpus.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "patchformat/manifest_codec.h"

namespace {

using namespace vxpatch;

Entry folder(const std::string& path, size_t releases) {
  Entry e;
  e.path = path;
  e.newKind = NodeKind::Directory;
  OldState s;
  s.kind = NodeKind::Directory;
  e.oldStates = {s};
  e.releaseStates.assign(releases, 0);
  return e;
}

Entry file(const std::string& path, uint8_t content, size_t releases, uint32_t blob, bool moved) {
  Entry e;
  e.path = path;
  e.newKind = NodeKind::File;
  e.newSize = 10;
  e.newHash = sha256(&content, 1);
  OldState old;
  old.kind = moved ? NodeKind::Absent : NodeKind::File;
  if (!moved) {
    old.size = 9;
    uint8_t before = uint8_t(content + 1);
    old.hash = sha256(&before, 1);
  }
  old.hasDelta = true;
  old.blob = blob;
  if (!moved) old.sources = {{path, old.size, old.hash}};
  OldState same;
  same.kind = NodeKind::File;
  same.size = e.newSize;
  same.hash = e.newHash;
  // With one release there is one state, and no release could have the new file already.
  e.oldStates = {old};
  if (releases > 1) e.oldStates.push_back(same);
  e.releaseStates.assign(releases, 0);
  if (releases > 1) e.releaseStates.back() = 1;
  return e;
}

// The same in every release: told apart by a few bytes of its hash, proven, size and all, by the
// listing hash, so listed without its size.
Entry kept(const std::string& path, uint8_t content, size_t releases) {
  Entry e;
  e.path = path;
  e.newKind = NodeKind::File;
  e.newHash = sha256(&content, 1);
  std::fill(e.newHash.bytes.begin() + kMinKeptHashBytes, e.newHash.bytes.end(), uint8_t(0));
  e.newHashBytes = kMinKeptHashBytes;
  OldState same;
  same.kind = NodeKind::File;
  same.size = e.newSize;
  same.hash = e.newHash;
  same.hashBytes = e.newHashBytes;
  e.oldStates = {same};
  e.releaseStates.assign(releases, 0);
  return e;
}

Manifest sample(size_t releases) {
  Manifest m;
  for (size_t r = 0; r < releases; ++r) m.oldReleases.push_back("1." + std::to_string(r));
  m.newRelease = "2.0";
  m.entries = {folder("data", releases), file("data/a.bin", 1, releases, 0, false),
               file("data/ab.bin", 2, releases, 1, true), file("game.exe", 3, releases, 2, false),
               kept("readme.txt", 4, releases)};
  m.keptListing = sha256("listing", 7);
  uint64_t at = 104;
  for (uint32_t i = 0; i < 3; ++i) {
    BlobInfo b;
    b.offset = at;
    b.size = 5 + i;
    at += b.size;
    m.blobs.push_back(b);
  }
  return m;
}

// Two files made by one blob, which reads both their old versions.
Manifest grouped() {
  Manifest m = sample(1);
  std::vector<DeltaSource> both = {m.entries[1].oldStates[0].sources[0], m.entries[3].oldStates[0].sources[0]};
  m.entries[1].oldStates[0].sources = both;
  m.entries[3].oldStates[0].sources = both;
  m.entries[3].oldStates[0].blob = 0;
  m.blobs.pop_back();
  uint8_t made = 7;
  m.blobs[0].outputHash = sha256(&made, 1);
  return m;
}

// Folders whose long paths are stored as a few bytes after the prefix shared with the path
// before: near the bound on what a decoded manifest may hold.
Manifest longPrefixes() {
  Manifest m;
  m.oldReleases = {"1.0"};
  m.newRelease = "2.0";
  std::string top;
  for (int depth = 0; depth < 10; ++depth) {
    top += (top.empty() ? "" : "/") + std::string(199, char('a' + depth));
    m.entries.push_back(folder(top, 1));
  }
  for (int i = 0; i < 600; ++i) m.entries.push_back(folder(top + "/" + std::to_string(1000 + i), 1));
  return m;
}

void writeSeed(const std::string& path, const Manifest& m) {
  std::vector<uint8_t> bytes = encodeManifest(m);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::string out = argv[1];
  for (size_t releases : {1, 2, 5}) writeSeed(out + "/seed-" + std::to_string(releases), sample(releases));
  writeSeed(out + "/seed-grouped", grouped());
  writeSeed(out + "/seed-long-prefixes", longPrefixes());
  return 0;
}
