// What a patch says about the folder: its releases, every path that exists in any of them, and how
// each known old state of a path becomes the new one. Format: docs/patch-format.md.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patchformat/hash256.h"

namespace vxpatch {

enum class NodeKind : uint8_t { Absent = 0, File = 1, Directory = 2 };

// Which folder a delta source is read from.
enum class SourceFrom : uint8_t {
  Old = 0,  // the old folder, before anything is applied
  New = 1,  // the new release's file, made before this delta (an entry earlier in the manifest)
};

// A hash that only tells known files apart may be stored short: its first hashBytes bytes, the
// rest zero. A full hash (kFullHashBytes) is what proves a file's content.
constexpr uint8_t kFullHashBytes = 32;
constexpr uint8_t kMinHashBytes = 8;
// A kept file (see isKeptFile) only needs to be told from the same file changed by the player:
// the kept files together are proven by Manifest::keptListing (docs/patch-format.md, Identities).
constexpr uint8_t kMinKeptHashBytes = 2;

// Whether a file whose SHA-256 is `actual` has the known (possibly short) hash.
inline bool hashMatches(const Hash256& actual, const Hash256& known, uint8_t knownBytes) {
  for (uint8_t i = 0; i < knownBytes; ++i)
    if (actual.bytes[i] != known.bytes[i]) return false;
  return true;
}

// One file that a delta reads. A delta's sources, in their order, are seen as one byte string.
// Its size and hash are those of the entry it names: that entry's new file for a new source, the
// entry's state in the releases the delta starts from for an old one.
struct DeltaSource {
  std::string path;
  uint64_t size = 0;
  Hash256 hash;
  SourceFrom from = SourceFrom::Old;
  uint8_t hashBytes = kFullHashBytes;
};

// One distinct state that a path had in one or more old releases.
struct OldState {
  NodeKind kind = NodeKind::Absent;
  uint64_t size = 0;                   // File only
  Hash256 hash;                        // File only
  uint8_t hashBytes = kFullHashBytes;  // File only; short unless it is the new file
  // Set exactly when the new kind is File and this state is not already that content.
  bool hasDelta = false;
  uint32_t blob = 0;  // index into Manifest::blobs
  // What the blob is decoded against; the same for every state that names the blob. May be empty:
  // the blob then holds its new files whole.
  std::vector<DeltaSource> sources;
};

struct Entry {
  std::string path;
  NodeKind newKind = NodeKind::Absent;
  uint64_t newSize = 0;                   // File only
  Hash256 newHash;                        // File only
  uint8_t newHashBytes = kFullHashBytes;  // File only; short: a made file is proven by its blob's output hash
  std::vector<OldState> oldStates;        // distinct, in the order of the manifest
  std::vector<uint32_t> releaseStates;    // per old release: its index into oldStates
};

// A blob decodes to the new files of its members, one after another: the entries with a state
// that names it, in manifest order. Several files in one delta share what the codec learns.
struct BlobInfo {
  uint64_t offset = 0;  // from the start of the patch
  uint64_t size = 0;
  Hash256 hash;        // of the stored bytes
  Hash256 outputHash;  // the full SHA-256 of what it decodes to: proves every file it makes
  // Bytes of scratch files its decoding holds at most at once (the old content's inflated form),
  // as the builder measured: the applier counts them as disk it needs and allows no more.
  uint64_t scratch = 0;
};

// The SHA-256 of the kept files' listing: for each, in manifest order, its path's byte count and
// its path, its size and its full SHA-256, the numbers as 8 bytes little-endian.
class KeptListing {
 public:
  void add(const std::string& path, uint64_t size, const Hash256& fullHash);
  Hash256 finish() { return sha_.finish(); }

 private:
  Sha256 sha_;
};

struct Manifest {
  std::vector<std::string> oldReleases;  // labels, for people
  std::string newRelease;
  std::vector<BlobInfo> blobs;
  // Sorted by path, bytewise; every parent folder of a path of a release is a Directory entry
  // of that release.
  std::vector<Entry> entries;
  // The KeptListing of the kept files, with their full hashes: what proves them (none, by default).
  Hash256 keptListing = KeptListing().finish();
};

// A file every old release already has as the new release has it: no blob makes it.
bool isKeptFile(const Entry& entry);

// Whether the manifest states the new file's size. A kept file that no delta reads is the one
// hash shorter than kMinHashBytes, and is listed without its size (held as 0): the listing hash
// proves its size with its content, and an applier takes the size from the file it finds.
inline bool sizeListed(const Entry& entry) {
  return entry.newKind == NodeKind::File && entry.newHashBytes >= kMinHashBytes;
}

// What the kept files' listing holds of one kept file: as released (the builder) or as found.
struct ListedFile {
  uint64_t size = 0;
  Hash256 fullHash;
};

// The KeptListing of the manifest's kept files, each as fileOf gives it.
Hash256 keptListingOf(const Manifest& manifest, const std::function<ListedFile(const Entry&)>& fileOf);

// What an applier does to bring a path from one old state to the new one.
enum class Change {
  Keep,       // already as in the new release
  Patch,      // file -> different file: decode the delta
  Add,        // nothing -> file: decode the delta
  Remove,     // file -> nothing
  MakeDir,    // nothing -> folder
  RemoveDir,  // folder -> nothing (once it is empty)
  FileToDir,  // remove the file, make the folder
  DirToFile,  // remove the folder (once empty), decode the delta
};

// Per blob, the indices of its member entries in manifest order.
std::vector<std::vector<size_t>> blobMembers(const Manifest& manifest);

// Whether an old state is the new release's file, as the patch names it (hash and size).
bool isNewFile(const Entry& entry, const OldState& old);
Change changeFrom(const Entry& entry, const OldState& old);
const char* changeName(Change change);

// The entry at `path` in a manifest whose entries are sorted by path (as a read one is); null if none.
const Entry* findEntry(const Manifest& manifest, const std::string& path);

// The state of `entry` that a release (index into Manifest::oldReleases) had.
inline const OldState& releaseState(const Entry& entry, size_t release) {
  return entry.oldStates[entry.releaseStates[release]];
}

}  // namespace vxpatch
