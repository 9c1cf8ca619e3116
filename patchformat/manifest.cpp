/*
 * Answers questions about a decoded manifest: where a path is, which entries a blob makes, and
 * what an update does to an entry from a given old state. isNewFile is the basis for much of this:
 * isKeptFile applies it to all old states, keptListingOf hashes the files that pass, and
 * changeFrom uses it to tell Keep from Patch.
 */
#include "patchformat/manifest.h"

#include <algorithm>

#include "codec/little_endian.h"

namespace vxpatch {

const Entry* findEntry(const Manifest& manifest, const std::string& path) {
  // The binary search needs entries sorted by path in std::string's order. The pointer returned
  // points into the manifest and is good only while its entries stay in place.
  auto it = std::lower_bound(manifest.entries.begin(), manifest.entries.end(), path,
                             [](const Entry& e, const std::string& p) { return e.path < p; });
  return it != manifest.entries.end() && it->path == path ? &*it : nullptr;
}

std::vector<std::vector<size_t>> blobMembers(const Manifest& manifest) {
  std::vector<std::vector<size_t>> members(manifest.blobs.size());
  for (size_t k = 0; k < manifest.entries.size(); ++k)
    for (const OldState& s : manifest.entries[k].oldStates)
      if (s.hasDelta && s.blob < members.size() && (members[s.blob].empty() || members[s.blob].back() != k))
        members[s.blob].push_back(k);
  return members;
}

bool isNewFile(const Entry& entry, const OldState& old) {
  // Hashes may be shortened, so their lengths must agree as well as their bytes.
  return entry.newKind == NodeKind::File && old.kind == NodeKind::File && old.hashBytes == entry.newHashBytes &&
         old.hash == entry.newHash && old.size == entry.newSize;
}

bool isKeptFile(const Entry& entry) {
  // One old state that differs is enough to make the file not kept.
  return entry.newKind == NodeKind::File && std::all_of(entry.oldStates.begin(), entry.oldStates.end(),
                                                        [&](const OldState& s) { return isNewFile(entry, s); });
}

void KeptListing::add(const std::string& path, uint64_t size, const Hash256& fullHash) {
  uint8_t number[8];
  // The length before the path marks where it ends, so different listings cannot run together into
  // the same bytes. The order of calls affects the hash.
  vxcodec::storeLe64(number, path.size());
  sha_.update(number, sizeof number);
  sha_.update(path.data(), path.size());
  vxcodec::storeLe64(number, size);
  sha_.update(number, sizeof number);
  sha_.update(fullHash.bytes.data(), fullHash.bytes.size());
}

Hash256 keptListingOf(const Manifest& manifest, const std::function<ListedFile(const Entry&)>& fileOf) {
  KeptListing listing;
  for (const Entry& e : manifest.entries)
    if (isKeptFile(e)) {
      // Size and full hash come from the caller because a kept entry may hold only a shortened
      // hash. Files are added in manifest order, which both sides must share to get equal results.
      ListedFile file = fileOf(e);
      listing.add(e.path, file.size, file.fullHash);
    }
  return listing.finish();
}

Change changeFrom(const Entry& entry, const OldState& old) {
  switch (entry.newKind) {
    case NodeKind::File:
      if (old.kind == NodeKind::File) return isNewFile(entry, old) ? Change::Keep : Change::Patch;
      // Whatever is neither file nor folder counts as absent here, so the file is simply added.
      return old.kind == NodeKind::Directory ? Change::DirToFile : Change::Add;
    case NodeKind::Directory:
      if (old.kind == NodeKind::Directory) return Change::Keep;
      return old.kind == NodeKind::File ? Change::FileToDir : Change::MakeDir;
    case NodeKind::Absent:
      if (old.kind == NodeKind::File) return Change::Remove;
      // Absent before and after leaves nothing to do, hence Keep.
      return old.kind == NodeKind::Directory ? Change::RemoveDir : Change::Keep;
  }
  return Change::Keep;
}

const char* changeName(Change change) {
  switch (change) {
    case Change::Keep:
      return "unchanged";
    case Change::Patch:
      return "changed";
    case Change::Add:
      return "added";
    case Change::Remove:
      return "removed";
    case Change::MakeDir:
      return "folder made";
    case Change::RemoveDir:
      return "folder removed";
    case Change::FileToDir:
      return "file becomes folder";
    case Change::DirToFile:
      return "folder becomes file";
  }
  return "?";
}

}  // namespace vxpatch
