/*
 * Turns folder trees into the bytes of a sealed patch. makeParts compares the releases path by
 * path and yields a manifest with its delta blobs; makeTogether can then merge some of those
 * deltas into one, and a caller's edit can alter the manifest. The result goes through the patch
 * writer, or is sealed directly for the unchecked variant. Manifest and blobs are tied by index: a
 * state's blob number selects both the description in the manifest and the bytes beside it, so
 * whatever adds, drops or reorders one list must do the same to the other.
 */
#include "patch_builder.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "codec/content/content_delta.h"
#include "codec/memory_streams.h"
#include "patchapply/posix_file_system.h"
#include "patchapply/scratch_files.h"
#include "patchformat/manifest_codec.h"
#include "patchformat/patch_writer.h"
#include "patchformat/tests/sealed_patch.h"
#include "tests/support/temp_folder.h"

namespace vxapply::testing {
namespace {

using vxpatch::NodeKind;

// What the applier will need on disk for this delta, measured as the builder does: by decoding it.
uint64_t scratchOfDecoding(const std::string& old, const std::vector<uint8_t>& delta) {
  vxtest::TempFolder folder("vxscratch");
  PosixFileSystem fs(folder.path().string());
  ScratchFiles scratch(fs, [](size_t n) { return std::to_string(n); });
  vxcodec::MemoryView source(reinterpret_cast<const uint8_t*>(old.data()), old.size());
  vxcodec::MemoryInput in(delta);
  vxcodec::MemoryOutput out;
  // The decoded bytes are thrown away; the decoding is run for the scratch files it needs, and the
  // peak is known only once it is over. `old` must be the very bytes the delta was encoded
  // against.
  vxcodec::decodeContentDelta(source, in, out, scratch);
  return scratch.peak();
}

vxpatch::Hash256 hashOf(const std::string& s) { return vxpatch::sha256(s.data(), s.size()); }

vxpatch::OldState stateIn(const Tree& tree, const std::string& path) {
  vxpatch::OldState state;
  auto it = tree.find(path);
  // A path the tree lacks yields a default state, which is how a release without that path is
  // recorded. A folder likewise keeps the default size and hash, so two folders compare as the
  // same state.
  if (it == tree.end()) return state;
  state.kind = it->second.folder ? NodeKind::Directory : NodeKind::File;
  if (!it->second.folder) {
    state.size = it->second.content.size();
    state.hash = hashOf(it->second.content);
  }
  return state;
}

// Compares just what stateIn fills in. Sources and blob numbers are left out; makeParts sets them
// after the states have been told apart.
bool sameState(const vxpatch::OldState& a, const vxpatch::OldState& b) {
  return a.kind == b.kind && a.size == b.size && a.hash == b.hash;
}

// blobs[i] holds the bytes that manifest.blobs[i] describes, so both lists have the same length.
struct PatchParts {
  vxpatch::Manifest manifest;
  std::vector<std::vector<uint8_t>> blobs;
};

PatchParts makeParts(const std::vector<Tree>& oldReleases, const Tree& newRelease,
                     const std::map<std::string, std::string>& sourceOf,
                     const std::map<std::string, std::string>& alsoNew) {
  std::vector<Tree> olds;
  for (const Tree& t : oldReleases) olds.push_back(withParents(t));
  Tree target = withParents(newRelease);
  // The set merges a path found in several releases into one entry and sorts the entries by path.
  // Blob numbers are given out in the same order.
  std::set<std::string> paths;
  for (const Tree& t : olds)
    for (const auto& [path, node] : t) paths.insert(path);
  for (const auto& [path, node] : target) paths.insert(path);

  vxpatch::Manifest manifest;
  for (size_t r = 0; r < olds.size(); ++r) manifest.oldReleases.push_back("old " + std::to_string(r));
  manifest.newRelease = "new";
  std::vector<std::vector<uint8_t>> blobs;
  for (const std::string& path : paths) {
    vxpatch::Entry entry;
    entry.path = path;
    vxpatch::OldState now = stateIn(target, path);
    entry.newKind = now.kind;
    entry.newSize = now.size;
    entry.newHash = now.hash;
    std::vector<size_t> firstRelease;  // per state, a release that has it
    // Releases that agree on a path share one state. With contents A, B, A in three releases,
    // oldStates becomes {A, B}, releaseStates {0, 1, 0} and firstRelease {0, 1}.
    for (size_t r = 0; r < olds.size(); ++r) {
      vxpatch::OldState state = stateIn(olds[r], path);
      size_t i = 0;
      while (i < entry.oldStates.size() && !sameState(entry.oldStates[i], state)) ++i;
      if (i == entry.oldStates.size()) {
        entry.oldStates.push_back(state);
        firstRelease.push_back(r);
      }
      entry.releaseStates.push_back(static_cast<uint32_t>(i));
    }
    for (size_t i = 0; i < entry.oldStates.size(); ++i) {
      vxpatch::OldState& state = entry.oldStates[i];
      bool alreadyNew = state.kind == NodeKind::File && entry.newKind == NodeKind::File && state.hash == entry.newHash;
      // No delta is needed where the new release has no file at this path, or where the old file
      // already has the new content.
      if (entry.newKind != NodeKind::File || alreadyNew) continue;
      auto named = sourceOf.find(path);
      // A source named by the caller wins, then the path's own old file. With neither, the source
      // stays empty and the delta is made against zero bytes, carrying the whole file.
      std::string sourcePath = named != sourceOf.end() ? named->second : state.kind == NodeKind::File ? path : "";
      std::string old;
      if (!sourcePath.empty()) {
        // The first release with this state supplies the bytes for all that share it, so a source
        // named in sourceOf has to be the same in each of them. `at` throws if that release lacks
        // the path.
        old = olds[firstRelease[i]].at(sourcePath).content;
        state.sources.push_back({sourcePath, old.size(), hashOf(old)});
      }
      auto made = alsoNew.find(path);
      if (made != alsoNew.end()) {
        const std::string& earlier = target.at(made->second).content;
        state.sources.push_back({made->second, earlier.size(), hashOf(earlier), vxpatch::SourceFrom::New});
        // The order of the joined bytes must match the order of state.sources. With 100 old bytes
        // and 40 from the new file, the delta's source is 140 bytes long and the new file starts
        // at offset 100.
        old += earlier;
      }
      const std::string& fresh = target.at(path).content;
      vxcodec::MemoryOutput delta;
      vxcodec::encodeContentDelta(reinterpret_cast<const uint8_t*>(old.data()), old.size(),
                                  reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size(), delta);
      state.hasDelta = true;
      // The number is taken before either list grows, so it is the index both new elements get.
      // The bytes are hashed and test-decoded before they are moved away below.
      state.blob = static_cast<uint32_t>(blobs.size());
      manifest.blobs.push_back({0, delta.bytes.size(), vxpatch::sha256(delta.bytes.data(), delta.bytes.size()),
                                hashOf(fresh), scratchOfDecoding(old, delta.bytes)});
      blobs.push_back(std::move(delta.bytes));
    }
    manifest.entries.push_back(std::move(entry));
  }
  // Runs after the loop because it is computed from the finished entries.
  manifest.keptListing = vxpatch::keptListingOf(manifest, [](const vxpatch::Entry& e) {
    return vxpatch::ListedFile{e.newSize, e.newHash};
  });
  return {std::move(manifest), std::move(blobs)};
}

// The deltas of the files at `together` replaced by one that makes them all, in path order, from
// their old contents end to end, as a builder packs small files.
void makeTogether(PatchParts& parts, const Tree& oldRelease, const Tree& newRelease,
                  const std::vector<std::string>& together) {
  std::string old, fresh;
  std::vector<vxpatch::DeltaSource> sources;
  // Old and new contents are joined in the order of `together`. For files going from 3 to 5 and
  // from 4 to 1 bytes, one delta turns 7 bytes into 6.
  for (const std::string& path : together) {
    const std::string& before = oldRelease.at(path).content;
    sources.push_back({path, before.size(), hashOf(before)});
    old += before;
    fresh += newRelease.at(path).content;
  }
  vxcodec::MemoryOutput delta;
  vxcodec::encodeContentDelta(reinterpret_cast<const uint8_t*>(old.data()), old.size(),
                              reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size(), delta);
  // The first state is enough, as buildSolidPatch passes a single old release. Each path must be a
  // changed file: without a delta of its own, its blob number would not name a blob that belongs
  // to it.
  std::set<uint32_t> gone;
  for (vxpatch::Entry& entry : parts.manifest.entries)
    if (std::count(together.begin(), together.end(), entry.path)) gone.insert(entry.oldStates.at(0).blob);
  std::vector<uint32_t> renumbered(parts.blobs.size());
  std::vector<vxpatch::BlobInfo> infos;
  std::vector<std::vector<uint8_t>> blobs;
  // Closes the gaps left by the dropped blobs. Of blobs 0 to 3 with 1 and 2 gone, 0 stays 0, 3
  // becomes 1 and the joint one is 2. Dropped slots in `renumbered` stay 0 and are not read,
  // because their states get the joint number.
  for (uint32_t b = 0; b < parts.blobs.size(); ++b) {
    if (gone.count(b)) continue;
    renumbered[b] = uint32_t(blobs.size());
    infos.push_back(parts.manifest.blobs[b]);
    blobs.push_back(std::move(parts.blobs[b]));
  }
  const uint32_t joint = uint32_t(blobs.size());
  infos.push_back({0, delta.bytes.size(), vxpatch::sha256(delta.bytes.data(), delta.bytes.size()), hashOf(fresh),
                   scratchOfDecoding(old, delta.bytes)});
  blobs.push_back(std::move(delta.bytes));
  for (vxpatch::Entry& entry : parts.manifest.entries) {
    bool member = std::count(together.begin(), together.end(), entry.path) > 0;
    for (vxpatch::OldState& state : entry.oldStates) {
      if (member) {
        state.blob = joint;
        // Each member lists all the sources, since the joint delta reads the whole run of old
        // files even to make one of them.
        state.sources = sources;
      } else if (state.hasDelta) {
        state.blob = renumbered[state.blob];
      }
    }
  }
  parts.manifest.blobs = std::move(infos);
  parts.blobs = std::move(blobs);
}

std::vector<uint8_t> written(const PatchParts& parts) {
  std::ostringstream out;
  vxpatch::writePatch(
      parts.manifest,
      [&](uint32_t blob, vxcodec::OutputStream& to) { to.write(parts.blobs[blob].data(), parts.blobs[blob].size()); },
      out);
  std::string bytes = out.str();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> buildPatch(const std::vector<Tree>& oldReleases, const Tree& newRelease,
                                const std::map<std::string, std::string>& sourceOf,
                                const std::map<std::string, std::string>& alsoNew) {
  return written(makeParts(oldReleases, newRelease, sourceOf, alsoNew));
}

std::vector<uint8_t> buildEditedPatch(const std::vector<Tree>& oldReleases, const Tree& newRelease,
                                      const std::function<void(vxpatch::Manifest&)>& edit) {
  PatchParts parts = makeParts(oldReleases, newRelease, {}, {});
  // The deltas exist already, so an edit changes what the manifest claims and not the bytes of the
  // blobs.
  edit(parts.manifest);
  return written(parts);
}

std::vector<uint8_t> buildSolidPatch(const Tree& oldRelease, const Tree& newRelease,
                                     const std::vector<std::string>& together,
                                     const std::function<void(vxpatch::Manifest&)>& edit) {
  PatchParts parts = makeParts({oldRelease}, newRelease, {}, {});
  makeTogether(parts, oldRelease, newRelease, together);
  // The default `edit` is an empty function, and calling that would throw.
  if (edit) edit(parts.manifest);
  return written(parts);
}

std::vector<uint8_t> buildUncheckedPatch(const std::vector<Tree>& oldReleases, const Tree& newRelease) {
  PatchParts parts = makeParts(oldReleases, newRelease, {}, {});
  std::vector<uint8_t> area;
  // Blobs are laid end to end in number order, with nothing between them.
  for (const std::vector<uint8_t>& blob : parts.blobs) area.insert(area.end(), blob.begin(), blob.end());
  return vxpatch::testing::sealPatch(vxpatch::encodeManifest(parts.manifest), area);
}

}  // namespace vxapply::testing
