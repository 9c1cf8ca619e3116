/*
 * Refuses a manifest whose parts contradict each other, throwing PatchError at the first broken
 * rule and returning nothing when all hold. Control goes from the whole to the parts: labels and
 * blob layout, then the paths as a set, then each entry against the other entries it refers to,
 * and last each blob against its members. The path order has to be settled before the entries are
 * checked, because parents and delta sources are looked up with findEntry, which needs sorted
 * entries. The blob member lists are built once and shared by the later checks, while the entry
 * checks mark which blobs are named.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include "patchformat/manifest_codec.h"
#include "patchformat/patch_error.h"
#include "patchformat/patch_path.h"

namespace vxpatch {
namespace {

// It does not return, so code after a check may rely on the condition that was checked.
[[noreturn]] void malformed(const std::string& what) {
  throw PatchError(PatchErrorCode::Malformed, "manifest: " + what);
}

// checkPatchPath gives the reason for a refusal, or an empty string when it has none. The role
// says in the message which path was meant, since delta sources come through here too.
void checkPath(const std::string& path, const std::string& role) {
  std::string why = checkPatchPath(path);
  if (!why.empty()) throw PatchError(PatchErrorCode::UnsafePath, role + " '" + path + "' is refused: " + why);
}

// Whether one file could be taken for either: same kind, and for files the same size and hashes
// equal as far as the shorter goes.
bool indistinct(const OldState& a, const OldState& b) {
  if (a.kind != b.kind) return false;
  // Two absent states, or two folders, have nothing more to compare and count as the same. For
  // files, a hash kept to 8 bytes and a full one are compared over 8 bytes only.
  return a.kind != NodeKind::File ||
         (a.size == b.size && hashMatches(a.hash, b.hash, std::min(a.hashBytes, b.hashBytes)));
}

// Every pair is compared, since with short hashes likeness does not carry over: two different full
// hashes can both match one 8-byte hash, yet not each other.
bool hasIndistinctStates(const std::vector<OldState>& states) {
  for (size_t i = 0; i < states.size(); ++i)
    for (size_t j = i + 1; j < states.size(); ++j)
      if (indistinct(states[i], states[j])) return true;
  return false;
}

// A short hash keeps zeros past its length, so it has one encoding.
bool wellFormedHash(const Hash256& hash, uint8_t hashBytes, uint8_t minBytes = kMinHashBytes) {
  if (hashBytes < minBytes || hashBytes > kFullHashBytes) return false;
  // With hashBytes 8, bytes 8 to 31 must be zero; a full hash has nothing to check here. Elsewhere
  // in these checks whole hashes are compared with == and !=, which would report a difference if
  // stray bytes stood past the length.
  for (size_t i = hashBytes; i < hash.bytes.size(); ++i)
    if (hash.bytes[i] != 0) return false;
  return true;
}

void checkBlobLayout(const Manifest& m, uint64_t begin, uint64_t end) {
  // Where the next blob must start. From 100 to 150, blobs of 30 and 20 bytes must have offsets
  // 100 and 130, and the walk ends at 150.
  uint64_t at = begin;
  for (size_t i = 0; i < m.blobs.size(); ++i) {
    const BlobInfo& b = m.blobs[i];
    // The size is compared with the room left, not added first, so a huge size cannot wrap the sum
    // around and seem to fit.
    if (b.offset != at || b.size > end - at)
      malformed("blob " + std::to_string(i) + " is not where the blobs before it end");
    at += b.size;
  }
  if (at != end) malformed("the blobs do not fill the space between the manifest and the end of the patch");
}

void checkLabel(const std::string& label) {
  if (label.size() > kMaxLabelBytes) malformed("a release label longer than 1024 bytes");
  std::string why = checkText(label);
  if (!why.empty()) malformed("a release label with " + why);
}

void refuseWorkFolder(const Entry& e) {
  // Only the first component counts: for "a/b/c" it is "a". Without a slash, find gives npos and
  // substr takes the whole path.
  if (isUpdaterName(std::string_view(e.path).substr(0, e.path.find('/'))))
    throw PatchError(PatchErrorCode::UnsafePath,
                     "the patch uses a name the updater keeps for itself (its work folder or lock file): " + e.path);
}

// A delta's old sources must be there, as named, in every release whose state the delta starts
// from; its new sources are new files of entries before its own, so they exist before it is
// decoded and no two deltas can wait on each other. A source is exactly the file its entry names
// there (the encoding stores only which entry), told apart by at least kMinHashBytes: what a
// delta reads is checked before it is decoded.
void checkSources(const Manifest& m, const Entry& e, uint32_t stateIndex, const Entry& firstMember) {
  const OldState& s = e.oldStates[stateIndex];
  // The old releases in which the path has this state. checkEntry has already refused a state that
  // no release is in, so there is at least one.
  std::vector<size_t> releases;
  for (size_t r = 0; r < e.releaseStates.size(); ++r)
    if (e.releaseStates[r] == stateIndex) releases.push_back(r);
  if (s.sources.size() > kMaxDeltaSources) malformed("'" + e.path + "' has too many delta sources");
  uint64_t total = 0;
  for (const DeltaSource& src : s.sources) {
    checkPath(src.path, "a delta source of '" + e.path + "'");
    // This also keeps a kept file listed with, say, a 2-byte hash from being a source, as its hash
    // must be repeated here exactly.
    if (!wellFormedHash(src.hash, src.hashBytes))
      malformed("a delta source of '" + e.path + "' is not told apart by at least 8 bytes of its hash");
    // The sources are read as one byte string, so their total length must fit in 64 bits.
    if (src.size > UINT64_MAX - total) malformed("delta sources of '" + e.path + "' overflow");
    total += src.size;
    const Entry* from = findEntry(m, src.path);
    if (src.from == SourceFrom::New) {
      // Entries lie in one vector, so comparing addresses compares manifest positions. The limit
      // is the blob's first member, not this entry: if a blob makes entries 4 and 9, neither may
      // read the new file of entry 6, only those of entries 0 to 3.
      if (!from || !(from < &firstMember))
        malformed("new source '" + src.path + "' of '" + e.path + "' is not an entry before its delta's first file");
      if (from->newKind != NodeKind::File || from->newHash != src.hash || from->newHashBytes != src.hashBytes ||
          from->newSize != src.size)
        malformed("new source '" + src.path + "' of '" + e.path + "' is not that file of the new release");
      continue;
    }
    // A state shared by releases 0 and 2 needs the source to be the same file in both. A source
    // with no entry is caught in here too, which works because the list is never empty.
    for (size_t r : releases) {
      if (!from) malformed("delta source '" + src.path + "' is not an entry");
      const OldState& there = releaseState(*from, r);
      if (there.kind != NodeKind::File || there.hashBytes != src.hashBytes || there.hash != src.hash ||
          there.size != src.size)
        malformed("delta source '" + src.path + "' of '" + e.path + "' is not in old release " + std::to_string(r));
    }
  }
}

void checkParents(const Manifest& m, const Entry& e) {
  size_t slash = e.path.rfind('/');
  // A path at the top level has no parent entry to look for.
  if (slash == std::string::npos) return;
  // Only the direct parent is looked up. The rest follows, as the parent is an entry checked the
  // same way: "a/b/c" needs "a/b", which in turn needs "a". A parent also sorts before its
  // children, so its own state indices have been checked by now.
  const Entry* parent = findEntry(m, e.path.substr(0, slash));
  if (e.newKind != NodeKind::Absent && (!parent || parent->newKind != NodeKind::Directory))
    malformed("the parent of '" + e.path + "' is not a folder of the new release");
  for (size_t r = 0; r < e.releaseStates.size(); ++r) {
    if (releaseState(e, r).kind == NodeKind::Absent) continue;
    if (!parent || releaseState(*parent, r).kind != NodeKind::Directory)
      malformed("the parent of '" + e.path + "' is not a folder of old release " + std::to_string(r));
  }
}

// Order counts, because the sources are joined in their order: the same files in another order are
// a different input to the decoder.
bool sameSources(const std::vector<DeltaSource>& a, const std::vector<DeltaSource>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].from != b[i].from || a[i].path != b[i].path || a[i].size != b[i].size || a[i].hash != b[i].hash ||
        a[i].hashBytes != b[i].hashBytes)
      return false;
  return true;
}

// A blob's members are decoded together: they read one list of sources, and its output's size is
// the sum of theirs.
void checkBlobMembers(const Manifest& m, const std::vector<std::vector<size_t>>& members) {
  for (size_t b = 0; b < members.size(); ++b) {
    // The encoding leaves out the output hash of a blob with one member and decoding fills it in
    // from the file, so a different value here could not be written. A blob with no members passes
    // here and is refused at the end of validateManifest.
    if (members[b].size() == 1) {
      const Entry& only = m.entries[members[b][0]];
      if (only.newHashBytes != kFullHashBytes || m.blobs[b].outputHash != only.newHash)
        malformed("blob " + std::to_string(b) + " makes only '" + only.path + "' but its output hash is not its");
    }
    const OldState* first = nullptr;
    uint64_t total = 0;
    for (size_t k : members[b]) {
      const Entry& e = m.entries[k];
      if (e.newSize > UINT64_MAX - total) malformed("the files of blob " + std::to_string(b) + " overflow");
      // Added once per entry, even when several of its old states name this blob, because the blob
      // holds the new file once.
      total += e.newSize;
      for (const OldState& s : e.oldStates) {
        if (!s.hasDelta || s.blob != b) continue;
        if (!first) first = &s;
        if (!sameSources(first->sources, s.sources))
          malformed("'" + e.path + "' reads other sources than blob " + std::to_string(b) + " does");
      }
    }
  }
}

void checkEntry(const Manifest& m, const Entry& e, const std::vector<std::vector<size_t>>& members,
                std::vector<bool>& blobUsed) {
  if (e.releaseStates.size() != m.oldReleases.size())
    malformed("'" + e.path + "' does not give a state for every old release");
  // These fields are written for files only, so other values would be lost in encoding. The same
  // goes for old states below.
  if (e.newKind != NodeKind::File && (e.newSize != 0 || e.newHash != Hash256() || e.newHashBytes != kFullHashBytes))
    malformed("'" + e.path + "' has a size or hash but is no file");
  // A kept file is proven with the others by the listing hash; its own hash only tells it apart.
  const uint8_t newMinBytes = isKeptFile(e) ? kMinKeptHashBytes : kMinHashBytes;
  if (e.newKind == NodeKind::File && !wellFormedHash(e.newHash, e.newHashBytes, newMinBytes))
    malformed("'" + e.path + "' has a new hash of a bad length");
  // Not written, so read as 0: one manifest, one encoding.
  if (e.newKind == NodeKind::File && !sizeListed(e) && e.newSize != 0)
    malformed("'" + e.path + "' has a size though its kind of entry is listed without one");
  std::vector<bool> used(e.oldStates.size());
  // The range check comes first, as the index is used at once to mark the state and later by
  // releaseState.
  for (uint32_t idx : e.releaseStates) {
    if (idx >= e.oldStates.size()) malformed("'" + e.path + "' names a state it does not have");
    used[idx] = true;
  }
  if (hasIndistinctStates(e.oldStates)) malformed("'" + e.path + "' lists states that cannot be told apart");
  bool everPresent = e.newKind != NodeKind::Absent;
  for (uint32_t i = 0; i < e.oldStates.size(); ++i) {
    const OldState& s = e.oldStates[i];
    if (!used[i]) malformed("'" + e.path + "' has a state no release is in");
    if (s.kind != NodeKind::File && (s.size != 0 || s.hash != Hash256() || s.hashBytes != kFullHashBytes))
      malformed("'" + e.path + "' has an old size or hash but was no file");
    // A state that is the new file carries the new file's hash, so for a kept file it may be as
    // short as 2 bytes. Other old file states need at least 8.
    if (s.kind == NodeKind::File && !wellFormedHash(s.hash, s.hashBytes, isNewFile(e, s) ? newMinBytes : kMinHashBytes))
      malformed("'" + e.path + "' has an old hash of a bad length");
    everPresent |= s.kind != NodeKind::Absent;
    bool alreadyNew = isNewFile(e, s);
    if (e.newKind == NodeKind::File && s.kind == NodeKind::File && s.hashBytes == e.newHashBytes &&
        s.hash == e.newHash && s.size != e.newSize)
      malformed("'" + e.path + "' has one hash for two sizes");
    // Else a file found new could also be taken for this old state.
    if (e.newKind == NodeKind::File && s.kind == NodeKind::File && !alreadyNew && s.size == e.newSize &&
        hashMatches(e.newHash, s.hash, std::min(s.hashBytes, e.newHashBytes)))
      malformed("'" + e.path + "' has an old state that cannot be told from the new file");
    // Absent to file, folder to file and changed file all need a delta; a removal, a new folder or
    // a file already new must not have one.
    bool needsDelta = e.newKind == NodeKind::File && !alreadyNew;
    if (s.hasDelta != needsDelta)
      malformed("'" + e.path + (needsDelta ? "' lacks a delta" : "' has a delta it cannot use"));
    if (!s.hasDelta) {
      // Blob 0 is also a real index, so hasDelta alone tells whether the field means anything;
      // without a delta it has to keep its default.
      if (s.blob != 0 || !s.sources.empty()) malformed("'" + e.path + "' has sources but no delta");
      continue;
    }
    if (s.blob >= m.blobs.size()) malformed("'" + e.path + "' names a blob that does not exist");
    blobUsed[s.blob] = true;
    // This entry names the blob, so the blob's member list has at least this entry in it and
    // front() is valid.
    checkSources(m, e, i, m.entries[members[s.blob].front()]);
  }
  // A path absent from the new release and from each old one would describe nothing.
  if (!everPresent) malformed("'" + e.path + "' exists in no release");
  checkParents(m, e);
}

}  // namespace

void validateManifest(const Manifest& m, uint64_t blobsBegin, uint64_t blobsEnd) {
  if (m.oldReleases.empty() || m.oldReleases.size() > kMaxOldReleases)
    malformed("between 1 and " + std::to_string(kMaxOldReleases) + " old releases are allowed");
  for (const std::string& label : m.oldReleases) checkLabel(label);
  checkLabel(m.newRelease);
  checkBlobLayout(m, blobsBegin, blobsEnd);
  // Views into the entries' own strings, valid because the manifest is not changed here.
  std::vector<std::string_view> paths;
  paths.reserve(m.entries.size());
  for (const Entry& e : m.entries) {
    checkPath(e.path, "path");
    refuseWorkFolder(e);
    paths.push_back(e.path);
  }
  auto [a, b] = findCaseConflict(paths);
  if (!a.empty()) throw PatchError(PatchErrorCode::UnsafePath, "paths '" + a + "' and '" + b + "' differ only in case");
  // Strictly ascending, so equal neighbours fail as well. The entry checks below depend on this
  // order for their lookups.
  for (size_t i = 1; i < paths.size(); ++i)
    if (!(paths[i - 1] < paths[i]))
      malformed("entries are not sorted by path, or one is there twice: '" + std::string(paths[i]) + "'");
  std::vector<std::vector<size_t>> members = blobMembers(m);
  std::vector<bool> blobUsed(m.blobs.size());
  for (const Entry& e : m.entries) checkEntry(m, e, members, blobUsed);
  checkBlobMembers(m, members);
  // Together with the layout check, this leaves no bytes in the blob area that no entry accounts
  // for.
  for (size_t i = 0; i < blobUsed.size(); ++i)
    if (!blobUsed[i]) malformed("blob " + std::to_string(i) + " is used by no entry");
}

}  // namespace vxpatch
