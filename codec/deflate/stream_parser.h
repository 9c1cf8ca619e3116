// A strict inflater that keeps the stream's structure: its blocks with their exact headers, and
// the literals and matches inside them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/deflate/bits.h"

namespace vxcodec::deflate {

// A literal (len 0, its byte in `dist`) or a match of len bytes at distance dist.
struct Token {
  uint16_t len = 0;
  uint16_t dist = 0;
  bool isMatch() const { return len != 0; }
  bool operator==(const Token& o) const { return len == o.len && dist == o.dist; }
};
inline Token literal(uint8_t byte) { return {0, byte}; }

enum BlockType : unsigned { kStored = 0, kFixed = 1, kDynamic = 2 };

struct ParsedBlock {
  bool final = false;
  BlockType type = kStored;
  size_t firstToken = 0, endToken = 0;  // tokens of fixed and dynamic blocks
  uint64_t rawBegin = 0, rawEnd = 0;
  uint64_t bitBegin = 0;  // where its first header bit is in the stream
  HeaderBits header;      // dynamic: everything after the type bits up to the first token
  unsigned padBits = 0;   // stored: the bits skipped to reach a byte boundary
  unsigned padCount = 0;
};

struct ParsedStream {
  std::vector<uint8_t> raw;
  std::vector<Token> tokens;
  std::vector<ParsedBlock> blocks;
  uint64_t size = 0;  // bytes, up to the end of the final block
  unsigned finalPadBits = 0, finalPadCount = 0;
};

// Empty when the stream is invalid, incomplete, or inflates to more than maxRaw bytes.
std::optional<ParsedStream> parseStream(const uint8_t* data, size_t size, size_t maxRaw);

}  // namespace vxcodec::deflate
