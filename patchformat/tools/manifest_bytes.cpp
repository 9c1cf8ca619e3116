// Where a patch's bytes go: the frame, the stored manifest and what each kind of field costs in
// it, and the blobs. Each field kind is compressed on its own the way the manifest is, so the
// figures show what a field costs rather than add up exactly. Usage: manifest_bytes PATCH
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/varint.h"
#include "patchformat/byte_source.h"
#include "patchformat/container_frame.h"
#include "patchformat/manifest_codec.h"
#include "patchformat/patch_reader.h"

namespace {

using vxpatch::NodeKind;

// Collects the bytes of one kind of field over the whole manifest, so that print can size them as
// a single run.
struct Field {
  explicit Field(const char* n, bool h = false) : name(n), hashes(h) {}
  const char* name;
  bool hashes;  // stored as they are: compressing them gains nothing
  std::vector<uint8_t> bytes;
};

void print(const Field& f) {
  // Hash fields count at their raw length, and an empty field shows 0 without passing through
  // storedManifest.
  size_t stored = f.hashes || f.bytes.empty() ? f.bytes.size() : vxpatch::storedManifest(f.bytes).size();
  std::printf("  %-34s %9zu raw %9zu stored\n", f.name, f.bytes.size(), stored);
}

// Takes the first n bytes, since an entry or state says how much of its hash it keeps: n = 8 adds
// 8 bytes. n must not exceed the length of h.bytes.
void addHash(Field& f, const vxpatch::Hash256& h, uint8_t n) {
  f.bytes.insert(f.bytes.end(), h.bytes.begin(), h.bytes.begin() + n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: manifest_bytes PATCH\n");
    return 2;
  }
  try {
    vxpatch::FileByteSource source(argv[1]);
    vxpatch::PatchReader reader(source);
    const vxpatch::Manifest& m = reader.manifest();
    // The manifest sizes come from encoding the parsed manifest again, not from measuring the
    // bytes in the patch.
    std::vector<uint8_t> raw = vxpatch::encodeManifest(m);
    size_t stored = vxpatch::storedManifest(raw).size();
    uint64_t blobBytes = 0;
    for (const vxpatch::BlobInfo& b : m.blobs) blobBytes += b.size;

    Field paths{"paths (front-coded)"}, sizes{"file sizes"}, keptHashes{"kept files' hashes", true},
        madeHashes{"made files' hashes", true}, oldHashes{"old states' hashes", true},
        sources{"sources (origin, entry)"}, flags{"kinds, lengths, states, blobs"},
        blobHashes{"blobs' and the listing's hashes", true};
    // Blobs whose sources are already counted. Several old states can name the same blob, and its
    // sources should add to the total once.
    std::set<uint32_t> named;
    std::map<std::string, size_t> indexOf;
    // Gives each path its position in m.entries, from 0 up, as the size is read before the
    // insertion. Sources are then counted as these small numbers instead of as paths.
    for (const vxpatch::Entry& e : m.entries) indexOf.emplace(e.path, indexOf.size());
    size_t kept = 0, made = 0, folders = 0, sourceCount = 0;
    for (const vxpatch::Entry& e : m.entries) {
      flags.bytes.push_back(uint8_t(e.newKind));
      if (e.newKind == NodeKind::File) flags.bytes.push_back(e.newHashBytes);
      for (const vxpatch::OldState& s : e.oldStates) {
        // A state that isNewFile accepts and that has no delta is counted as the single value 3 in
        // place of its kind; one with a delta adds its blob number too.
        flags.bytes.push_back(vxpatch::isNewFile(e, s) && !s.hasDelta ? 3 : uint8_t(s.kind));
        if (s.hasDelta) vxcodec::putVarint(flags.bytes, s.blob);
      }
      if (e.newKind == NodeKind::Directory) ++folders;
      // Folders and other kinds that are not files have had their flags counted by now, and have
      // no size, hash or sources to add.
      if (e.newKind != NodeKind::File) continue;
      if (vxpatch::sizeListed(e)) vxcodec::putVarint(sizes.bytes, e.newSize);
      bool isMade = false;
      for (const vxpatch::OldState& s : e.oldStates) {
        isMade |= s.hasDelta;
        // A state that isNewFile accepts adds no size or hash of its own here; the entry's own are
        // counted outside this loop.
        if (s.kind == NodeKind::File && !vxpatch::isNewFile(e, s)) {
          vxcodec::putVarint(sizes.bytes, s.size);
          addHash(oldHashes, s.hash, s.hashBytes);
        }
        // insert gives false for a blob seen before: if two states both name blob 4, the first
        // adds its sources and the second stops here.
        if (!s.hasDelta || !named.insert(s.blob).second) continue;
        for (const vxpatch::DeltaSource& src : s.sources) {
          ++sourceCount;
          sources.bytes.push_back(uint8_t(src.from));
          // at throws when a source names a path that is not an entry, which ends the run through
          // the catch below with exit code 1.
          vxcodec::putVarint(sources.bytes, indexOf.at(src.path));
        }
      }
      // One old state with a delta is enough to make the file count as made, even if other states
      // of it need none.
      addHash(isMade ? madeHashes : keptHashes, e.newHash, e.newHashBytes);
      ++(isMade ? made : kept);
    }
    for (const vxpatch::BlobInfo& b : m.blobs) {
      addHash(blobHashes, b.hash, 32);
      addHash(blobHashes, b.outputHash, 32);
    }
    addHash(blobHashes, m.keptListing, 32);
    paths.bytes = vxpatch::encodePaths(m);
    std::printf("format %u, %llu bytes: frame %zu, manifest %zu stored (%zu raw), %zu blobs %llu\n",
                reader.formatVersion(), static_cast<unsigned long long>(reader.totalLength()),
                size_t(vxpatch::layout::kHeaderSize), stored, raw.size(), m.blobs.size(),
                static_cast<unsigned long long>(blobBytes));
    std::printf("%zu entries: %zu kept files, %zu made files, %zu folders; %zu sources\n", m.entries.size(), kept, made,
                folders, sourceCount);
    std::printf("fields, each compressed alone:\n");
    for (const Field* f : {&paths, &sizes, &keptHashes, &madeHashes, &oldHashes, &sources, &flags, &blobHashes})
      print(*f);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "manifest_bytes: %s\n", e.what());
    return 1;
  }
  return 0;
}
