#include "patchformat/manifest_codec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "patchformat/container_layout.h"
#include "patchformat/patch_error.h"
#include "patchformat/patch_path.h"

namespace vxpatch {
namespace {

constexpr uint32_t kMaxStringBytes = 4096;
// The kind byte of an old state that is the new file itself; nothing follows it.
constexpr uint8_t kStateIsNewFile = 3;

class Writer {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  // Numbers are mostly small: seven bits a byte, low bits first, the top bit set while more follow.
  void u32(uint32_t v) { u64(v); }
  void u64(uint64_t v) {
    for (; v >= 0x80; v >>= 7) bytes_.push_back(uint8_t(v | 0x80));
    bytes_.push_back(uint8_t(v));
  }
  void hash(const Hash256& h) { bytes_.insert(bytes_.end(), h.bytes.begin(), h.bytes.end()); }
  void hashPrefix(const Hash256& h, uint8_t n) { bytes_.insert(bytes_.end(), h.bytes.begin(), h.bytes.begin() + n); }
  void append(std::vector<uint8_t> more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
  void str(const std::string& s) {
    u32(uint32_t(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  // Bytes that hold no NUL, and a NUL after them.
  void terminated(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n, size_t base = 0) : p_(p), n_(n), base_(base) {}
  [[noreturn]] void fail(const std::string& what) const {
    throw PatchError(PatchErrorCode::Malformed, "manifest: " + what + " (at byte " + std::to_string(base_ + at_) + ")");
  }
  // The next n bytes, read on their own (a column).
  Reader column(size_t n) {
    size_t base = base_ + at_;
    return Reader(take(n), n, base);
  }
  size_t left() const { return n_ - at_; }
  const uint8_t* take(size_t n) {
    if (n_ - at_ < n) fail("ends too early");
    const uint8_t* p = p_ + at_;
    at_ += n;
    return p;
  }
  uint8_t u8() { return *take(1); }
  uint8_t peekU8() {
    if (at_ == n_) fail("ends too early");
    return p_[at_];
  }
  uint32_t u32() {
    uint64_t v = u64();
    if (v > UINT32_MAX) fail("a number too large");
    return uint32_t(v);
  }
  // Only the shortest form is accepted, so each manifest has exactly one encoding.
  uint64_t u64() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      uint8_t b = u8();
      if (shift == 63 && b > 1) fail("a number too large");
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        if (b == 0 && shift) fail("a number in a longer form than needed");
        return v;
      }
    }
  }
  Hash256 hash() {
    Hash256 h;
    std::memcpy(h.bytes.data(), take(32), 32);
    return h;
  }
  // How many bytes are kept may depend on the entry: validateManifest checks that.
  uint8_t hashLength() {
    uint8_t n = u8();
    if (n < kMinKeptHashBytes || n > kFullHashBytes) fail("a hash of " + std::to_string(n) + " bytes");
    return n;
  }
  // The first n bytes of a hash; the rest stay zero.
  Hash256 hashPrefix(uint8_t n) {
    Hash256 h;
    std::memcpy(h.bytes.data(), take(n), n);
    return h;
  }
  std::string str(uint32_t maxBytes) {
    uint32_t n = u32();
    if (n > maxBytes) fail("a string of " + std::to_string(n) + " bytes");
    const uint8_t* p = take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  // Bytes up to a NUL (not kept), at most maxBytes of them.
  std::string terminated(uint32_t maxBytes) {
    const size_t scan = std::min<size_t>(n_ - at_, size_t(maxBytes) + 1);
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(p_ + at_, 0, scan));
    if (!end) fail(scan == n_ - at_ ? "ends too early" : "a string longer than " + std::to_string(maxBytes) + " bytes");
    std::string s(reinterpret_cast<const char*>(p_ + at_), size_t(end - (p_ + at_)));
    at_ += s.size() + 1;
    return s;
  }
  // A count of items of at least minItemBytes each: refused when they could not fit, so a hostile
  // count never makes us allocate.
  uint32_t count(size_t minItemBytes, uint32_t max, const char* what) {
    uint32_t n = u32();
    if (n > max || (n_ - at_) / minItemBytes < n) fail(std::string("an impossible ") + what);
    return n;
  }
  NodeKind kind() {
    uint8_t k = u8();
    if (k > uint8_t(NodeKind::Directory)) fail("an unknown kind " + std::to_string(k));
    return NodeKind(k);
  }
  bool atEnd() const { return at_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t base_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> encodePaths(const Manifest& m) {
  Writer paths;
  const std::string* previous = nullptr;
  for (const Entry& e : m.entries) {
    // Sorted paths share long prefixes with the one before: store how many of its bytes to drop
    // (siblings drop alike, so the counts repeat) and the rest, ended by a NUL no path holds.
    size_t shared = 0;
    if (previous)
      while (shared < previous->size() && shared < e.path.size() && (*previous)[shared] == e.path[shared]) ++shared;
    paths.u32(uint32_t(previous ? previous->size() - shared : 0));
    paths.terminated(e.path.substr(shared));
    previous = &e.path;
  }
  return paths.take();
}

std::vector<uint8_t> encodeManifest(const Manifest& m) {
  // The entries are stored in columns, each field kind next to its like: the paths, then the
  // kinds, lengths, states and sources (a few values, repeated), then the sizes, then the hashes,
  // which do not compress.
  Writer w, flags, sizes, hashes;
  w.u32(uint32_t(m.oldReleases.size()));
  for (const std::string& label : m.oldReleases) w.str(label);
  w.str(m.newRelease);
  w.u32(uint32_t(m.blobs.size()));
  for (const BlobInfo& b : m.blobs) {
    w.u64(b.size);
    w.u64(b.scratch);
    w.hash(b.hash);
  }
  w.u32(uint32_t(m.entries.size()));
  std::vector<bool> named(m.blobs.size());  // sources are written where a blob is first named
  // Looked up by name, not by search: the writer checks the order only after encoding.
  std::map<std::string, uint32_t> entryIndex;
  for (size_t i = 0; i < m.entries.size(); ++i) entryIndex.emplace(m.entries[i].path, uint32_t(i));
  for (const Entry& e : m.entries) {
    flags.u8(uint8_t(e.newKind));
    if (e.newKind == NodeKind::File) {
      if (sizeListed(e)) sizes.u64(e.newSize);
      flags.u8(e.newHashBytes);
      hashes.hashPrefix(e.newHash, e.newHashBytes);
    }
    // With one old release an entry has one state, that release's: neither is written.
    const bool severalReleases = m.oldReleases.size() > 1;
    if (severalReleases) flags.u32(uint32_t(e.oldStates.size()));
    for (const OldState& s : e.oldStates) {
      // A file kept as it is costs one byte: its size and hash are the new file's.
      if (isNewFile(e, s) && !s.hasDelta && s.sources.empty() && s.blob == 0) {
        flags.u8(kStateIsNewFile);
        continue;
      }
      flags.u8(uint8_t(s.kind));
      if (s.kind == NodeKind::File) {
        sizes.u64(s.size);
        flags.u8(s.hashBytes);
        hashes.hashPrefix(s.hash, s.hashBytes);
      }
      flags.u8(s.hasDelta ? 1 : 0);
      if (s.hasDelta) {
        flags.u32(s.blob);
        if (s.blob < named.size() && named[s.blob]) continue;
        if (s.blob < named.size()) named[s.blob] = true;
        flags.u32(uint32_t(s.sources.size()));
        // A source is the entry it names: its size and hash are that entry's.
        for (const DeltaSource& src : s.sources) {
          auto from = entryIndex.find(src.path);
          if (from == entryIndex.end())
            throw PatchError(PatchErrorCode::Malformed, "manifest: delta source '" + src.path + "' is not an entry");
          flags.u8(uint8_t(src.from));
          flags.u32(from->second);
        }
      }
    }
    if (severalReleases)
      for (uint32_t r : e.releaseStates) flags.u32(r);
  }
  // A blob of one file has that file's full hash as its output hash.
  std::vector<std::vector<size_t>> members = blobMembers(m);
  for (size_t b = 0; b < m.blobs.size(); ++b)
    if (members[b].size() > 1) hashes.hash(m.blobs[b].outputHash);
  hashes.hash(m.keptListing);
  std::vector<uint8_t> paths = encodePaths(m);
  w.u64(paths.size());
  w.u64(flags.size());
  w.u64(sizes.size());
  w.append(std::move(paths));
  for (Writer* column : {&flags, &sizes, &hashes}) w.append(column->take());
  return w.take();
}

Manifest decodeManifest(const uint8_t* data, size_t size, uint64_t blobsBegin) {
  Reader r(data, size);
  Manifest m;
  // Minimum sizes below: a number takes at least one byte.
  uint32_t releases = r.count(1, kMaxOldReleases, "release count");
  if (releases == 0) r.fail("no old release");
  for (uint32_t i = 0; i < releases; ++i) m.oldReleases.push_back(r.str(kMaxLabelBytes));
  m.newRelease = r.str(kMaxLabelBytes);
  uint32_t blobs = r.count(1 + 1 + 32, UINT32_MAX, "blob count");
  // What the decoded manifest holds in memory is counted before it is allocated.
  const uint64_t budget =
      std::min<uint64_t>(layout::kMaxManifestSize, kManifestMemoryFactor * size + kManifestMemorySlack);
  uint64_t held = 0;
  // Blamed on the column being read, so a refusal says how far in it came.
  auto hold = [&](const Reader& at, uint64_t count, uint64_t bytesEach) {
    held += count * bytesEach;  // counts are below 2^32 and sizes below 2^13: no overflow
    if (held > budget)
      at.fail("a manifest too large to hold in memory (more than " + std::to_string(budget) + " bytes for its " +
              std::to_string(size) + ")");
  };
  hold(r, blobs, sizeof(BlobInfo));
  m.blobs.resize(blobs);
  uint64_t at = blobsBegin;
  for (BlobInfo& b : m.blobs) {
    b.size = r.u64();
    b.scratch = r.u64();
    b.hash = r.hash();
    if (b.size > UINT64_MAX - at) r.fail("blob sizes that overflow");
    b.offset = at;
    at += b.size;
  }
  // An entry is at least a drop count and a NUL, a kind and one state, and with several
  // releases a state count and a release index each.
  uint32_t entries = r.count(1 + 1 + 1 + 1 + (releases > 1 ? 1 + size_t(releases) : 0), UINT32_MAX, "entry count");
  hold(r, entries, sizeof(Entry) + 4 * uint64_t(releases));
  m.entries.resize(entries);
  // The columns (see encodeManifest); what follows them is the hashes.
  const uint64_t pathBytes = r.u64(), flagBytes = r.u64(), sizeBytes = r.u64();
  if (pathBytes > r.left() || flagBytes > r.left() - pathBytes || sizeBytes > r.left() - pathBytes - flagBytes)
    r.fail("columns longer than the manifest");
  Reader paths = r.column(size_t(pathBytes)), flags = r.column(size_t(flagBytes)), sizes = r.column(size_t(sizeBytes));
  std::vector<bool> keptAsNew;  // per old state, in order: written as "the new file"
  // Per blob, the state that first named it and holds its sources; later ones copy them.
  std::vector<OldState*> namedBy(blobs, nullptr);
  // Where each blob was first named, and the entries its sources name, to be filled in once the
  // entries' states and hashes are read.
  struct Naming {
    size_t entry, state;
    std::vector<uint32_t> sourceEntries;
  };
  std::vector<Naming> namings;
  for (size_t i = 0; i < m.entries.size(); ++i) {
    Entry& e = m.entries[i];
    static const std::string kNothing;
    const std::string& before = i ? m.entries[i - 1].path : kNothing;
    uint32_t dropped = paths.u32();
    if (dropped > before.size()) paths.fail("more bytes dropped than the path before has");
    const size_t shared = before.size() - dropped;
    e.path = before.substr(0, shared) + paths.terminated(kMaxStringBytes);
    if (e.path.size() > kMaxStringBytes) paths.fail("a path longer than " + std::to_string(kMaxStringBytes) + " bytes");
    // Only the longest shared prefix is allowed, so each manifest has exactly one encoding.
    if (shared < e.path.size() && shared < before.size() && e.path[shared] == before[shared])
      paths.fail("a path prefix shorter than the one shared");
    hold(paths, 1, e.path.size());
    e.newKind = flags.kind();
    if (e.newKind == NodeKind::File) {
      e.newHashBytes = flags.hashLength();
      if (sizeListed(e)) e.newSize = sizes.u64();
    }
    uint32_t states = releases == 1 ? 1 : flags.count(1, releases, "old state count");
    if (states == 0) flags.fail("an entry without old states");
    hold(flags, states, sizeof(OldState));
    e.oldStates.resize(states);
    for (OldState& s : e.oldStates) {
      if (flags.peekU8() == kStateIsNewFile) {
        flags.u8();
        if (e.newKind != NodeKind::File) flags.fail("an old state that is the new file, where there is none");
        s.kind = NodeKind::File;
        s.size = e.newSize;
        s.hashBytes = e.newHashBytes;
        keptAsNew.push_back(true);
        continue;
      }
      keptAsNew.push_back(false);
      s.kind = flags.kind();
      if (s.kind == NodeKind::File) {
        s.size = sizes.u64();
        s.hashBytes = flags.hashLength();
      }
      uint8_t hasDelta = flags.u8();
      if (hasDelta > 1) flags.fail("a delta flag " + std::to_string(hasDelta));
      s.hasDelta = hasDelta == 1;
      if (s.hasDelta) {
        s.blob = flags.u32();
        if (s.blob >= blobs) flags.fail("a blob that does not exist");
        if (namedBy[s.blob]) continue;
        namedBy[s.blob] = &s;
        uint32_t sources = flags.count(1 + 1, kMaxDeltaSources, "source count");
        hold(flags, sources, sizeof(DeltaSource));
        s.sources.resize(sources);
        Naming naming{i, size_t(&s - e.oldStates.data()), {}};
        for (DeltaSource& src : s.sources) {
          uint8_t from = flags.u8();
          if (from > 1) flags.fail("a source origin " + std::to_string(from));
          src.from = SourceFrom(from);
          naming.sourceEntries.push_back(flags.u32());
          if (naming.sourceEntries.back() >= entries) flags.fail("a source that is not an entry");
        }
        namings.push_back(std::move(naming));
      }
    }
    e.releaseStates.resize(releases);
    if (releases > 1)
      for (uint32_t& idx : e.releaseStates)
        if ((idx = flags.u32()) >= states) flags.fail("a release in a state its entry does not have");
  }
  for (const Reader* column : {&paths, &flags, &sizes})
    if (!column->atEnd()) column->fail("bytes left at the end of a column");
  size_t state = 0;
  for (Entry& e : m.entries) {
    if (e.newKind == NodeKind::File) e.newHash = r.hashPrefix(e.newHashBytes);
    for (OldState& s : e.oldStates) {
      if (keptAsNew[state++]) {
        s.hash = e.newHash;
        continue;
      }
      if (s.kind == NodeKind::File) s.hash = r.hashPrefix(s.hashBytes);
      // Each manifest has one encoding: the new file kept as it is is written as such.
      if (!s.hasDelta && isNewFile(e, s)) r.fail("an old state that is the new file, written out");
    }
  }
  std::vector<std::vector<size_t>> members = blobMembers(m);
  for (size_t b = 0; b < blobs; ++b) {
    if (members[b].size() > 1) {
      m.blobs[b].outputHash = r.hash();
    } else if (members[b].size() == 1) {
      const Entry& only = m.entries[members[b][0]];
      if (only.newHashBytes != kFullHashBytes)
        r.fail("the one file of blob " + std::to_string(b) + " has a short hash");
      m.blobs[b].outputHash = only.newHash;
    }
  }
  m.keptListing = r.hash();
  if (!r.atEnd()) r.fail("bytes after the kept files' listing hash");
  for (const Naming& naming : namings) {
    Entry& e = m.entries[naming.entry];
    auto uses = std::find(e.releaseStates.begin(), e.releaseStates.end(), naming.state);
    if (uses == e.releaseStates.end()) r.fail("a delta of '" + e.path + "' that no release starts from");
    std::vector<DeltaSource>& sources = e.oldStates[naming.state].sources;
    for (size_t k = 0; k < sources.size(); ++k) {
      DeltaSource& src = sources[k];
      const Entry& from = m.entries[naming.sourceEntries[k]];
      hold(r, 1, from.path.size());
      src.path = from.path;
      if (src.from == SourceFrom::New) {
        if (from.newKind != NodeKind::File) r.fail("a new source '" + from.path + "' that is no file");
        src.size = from.newSize;
        src.hash = from.newHash;
        src.hashBytes = from.newHashBytes;
        continue;
      }
      const OldState& there = releaseState(from, size_t(uses - e.releaseStates.begin()));
      if (there.kind != NodeKind::File) r.fail("an old source '" + from.path + "' that is no file");
      src.size = there.size;
      src.hash = there.hash;
      src.hashBytes = there.hashBytes;
    }
  }
  for (Entry& e : m.entries)
    for (OldState& s : e.oldStates) {
      if (!s.hasDelta || namedBy[s.blob] == &s) continue;
      for (const DeltaSource& src : namedBy[s.blob]->sources) hold(r, 1, sizeof(DeltaSource) + src.path.size());
      s.sources = namedBy[s.blob]->sources;
    }
  return m;
}

}  // namespace vxpatch
