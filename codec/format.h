// Layout of a delta and the limits every reader checks.
//
// header: "VXD3", varint oldSize, varint newSize, code map of old, code map of new
//         (varint count, then varint start and length of each 32-bit x86 code range, ascending and
//         disjoint);
// chunks of kChunkSize new bytes (the last one: what is left), each a varint tag and its payload:
//   tag 0, stored: the chunk's bytes themselves; models and positions stay as they were.
//   tag n > 0, coded: n - 1 bytes of one range-coded stream, read as if zeros followed them;
//   symbol models carry over from chunk to chunk.
// The new content is produced in its filtered form (see x86_filter.h); old content is filtered in
// the same way on reading, so matches see both sides alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxcodec::format {

// The last byte is the format version; docs/delta-format.md describes each.
constexpr uint8_t kMagic[4] = {'V', 'X', 'D', '3'};
constexpr uint64_t kMaxSize = uint64_t(1) << 60;
constexpr uint64_t kChunkSize = uint64_t(1) << 20;
constexpr uint64_t kHistory = uint64_t(32) << 20;  // reach of a match back into the new content
constexpr size_t kMaxRanges = 256;

constexpr uint64_t kStoredTag = 0;

struct Range {
  uint64_t start;
  uint64_t size;
};
using Ranges = std::vector<Range>;

// Where a file holds 32-bit x86 code.
struct CodeMap {
  Ranges ranges;
};

}  // namespace vxcodec::format
