// The manifest's bytes: a fixed little-endian encoding, so the same manifest is always the same bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "patchformat/manifest.h"

namespace vxpatch {

// Limits that keep a hostile manifest cheap to refuse; the builder stays well inside them.
constexpr uint32_t kMaxOldReleases = 64;
constexpr uint32_t kMaxDeltaSources = 64;
// Memory the decoded manifest may take: this many times the bytes it was decoded from, plus
// kManifestMemorySlack, and never more than layout::kMaxManifestSize. Shared path prefixes and
// small records that decode into large structures could otherwise make a few bytes stand for
// far more. Numbers take a byte or two and a kept file one byte for its old state, so a folder
// entry with a long shared prefix takes about 40 times its bytes; files, with their hashes, 2 to
// 30 times (a kept file's hash is 2 bytes, and it has no size).
constexpr uint64_t kManifestMemoryFactor = 96;
constexpr uint64_t kManifestMemorySlack = 1 << 20;

// Blob offsets are not stored: blobs lie back to back from the end of the manifest, so their
// offsets follow from their sizes and the manifest never depends on its own length.
std::vector<uint8_t> encodeManifest(const Manifest& manifest);
// The paths column of the encoding, on its own (what it costs: patchformat/tools/manifest_bytes).
std::vector<uint8_t> encodePaths(const Manifest& manifest);

// Parses the structure only and sets blob offsets from blobsBegin; throws PatchError(Malformed),
// also as soon as the decoded manifest would take more memory than the bound above.
// validateManifest checks the meaning.
Manifest decodeManifest(const uint8_t* data, size_t size, uint64_t blobsBegin);

// The rules a manifest obeys beyond its encoding: safe and unique paths, sorted entries, parents
// present, states distinct and used, deltas exactly where needed, sources that exist in every
// release that uses them, blobs laid out back to back over [blobsBegin, blobsEnd), each used.
// Throws PatchError(Malformed or UnsafePath).
void validateManifest(const Manifest& manifest, uint64_t blobsBegin, uint64_t blobsEnd);

}  // namespace vxpatch
