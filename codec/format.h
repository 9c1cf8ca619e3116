// Layout of a delta and the limits every reader checks.
//
// header: "VXD2", varint oldSize, varint newSize, code map of old, code map of new
//         (varint kind: 0 x86, 1 x86-64; varint count, then varint start and length of each code
//         range, ascending and disjoint);
// chunks until newSize bytes are described: varint rawLength, type byte, varint payloadLength, payload.
//   coded chunk: one range-coded stream; symbol models carry over from chunk to chunk.
//   stored chunk: the bytes themselves; models and positions stay as they were.
// The new content is produced in its filtered form (see x86_filter.h); old content is filtered in
// the same way on reading, so matches see both sides alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxcodec::format {

// The last byte is the format version; docs/delta-format.md describes each.
constexpr uint8_t kMagic[4] = {'V', 'X', 'D', '2'};
constexpr uint64_t kMaxSize = uint64_t(1) << 60;
constexpr uint64_t kChunkSize = uint64_t(1) << 20;
constexpr uint64_t kHistory = uint64_t(32) << 20;  // reach of a match back into the new content
constexpr size_t kMaxRanges = 256;

enum ChunkType : uint8_t { kCoded = 0, kStored = 1 };

struct Range {
  uint64_t start;
  uint64_t size;
};
using Ranges = std::vector<Range>;

// Where a file holds x86 code, and which flavour.
struct CodeMap {
  bool x64 = false;
  Ranges ranges;
};

}  // namespace vxcodec::format
