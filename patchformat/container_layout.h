// Byte layout of the container, shared by the reader and the writer (docs/patch-format.md).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxpatch::layout {

constexpr uint8_t kMagic[8] = {'V', 'X', 'P', 'A', 'T', 'C', 'H', 0x1A};
constexpr uint32_t kFormatVersion = 6;

// Header: magic, version, total length, the manifest's stored (compressed) size and its size once
// decoded, the stored manifest's hash, the header's hash. Nothing follows the last blob: every byte
// is under one checksum already (the header's, the manifest's, its blob's).
constexpr size_t kHeaderSize = 100;
constexpr size_t kVersionAt = 8, kTotalLengthAt = 12, kManifestSizeAt = 20;
constexpr size_t kManifestRawSizeAt = 28, kManifestHashAt = 36, kHeaderHashAt = 68;

// The manifest is held in memory by every reader; a larger one is refused rather than allocated.
constexpr uint64_t kMaxManifestSize = uint64_t(256) << 20;
constexpr size_t kMinTotalLength = kHeaderSize;

}  // namespace vxpatch::layout
