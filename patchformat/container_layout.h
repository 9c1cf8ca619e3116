// Byte layout of the container, shared by the reader and the writer (docs/patch-format.md).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxpatch::layout {

constexpr uint8_t kMagic[8] = {'V', 'X', 'P', 'A', 'T', 'C', 'H', 0x1A};
constexpr uint8_t kTrailerMagic[8] = {'V', 'X', 'P', 'A', 'T', 'E', 'N', 'D'};
constexpr uint32_t kFormatVersion = 6;

// Header: magic, version, header size, total length, the manifest's stored (compressed) size and
// its size once decoded, the stored manifest's hash, the header's hash.
constexpr size_t kHeaderSize = 104;
constexpr size_t kVersionAt = 8, kHeaderSizeAt = 12, kTotalLengthAt = 16, kManifestSizeAt = 24;
constexpr size_t kManifestRawSizeAt = 32, kManifestHashAt = 40, kHeaderHashAt = 72;

// Trailer: magic, total length again, hash of every byte before the trailer.
constexpr size_t kTrailerSize = 48;
constexpr size_t kTrailerLengthAt = 8, kTrailerHashAt = 16;

// The manifest is held in memory by every reader; a larger one is refused rather than allocated.
constexpr uint64_t kMaxManifestSize = uint64_t(256) << 20;
constexpr size_t kMinTotalLength = kHeaderSize + kTrailerSize;

}  // namespace vxpatch::layout
