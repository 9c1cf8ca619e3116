/*
 * Inflates a deflate stream strictly while recording how it was written. parseStream walks the
 * blocks until one has its final bit set, and parseCodes reads the symbols of the fixed and
 * dynamic ones. Both append to one ParsedStream, so a block is a range of the shared raw bytes and
 * tokens, and matches may reach back into earlier blocks. A failed check gives up the whole
 * stream.
 */
#include "codec/deflate/stream_parser.h"

#include "codec/deflate/huffman.h"

namespace vxcodec::deflate {

namespace {

// Appends one block's output to s and returns true only at its end-of-block symbol. On false, s
// keeps what was already decoded, so the caller must drop it.
bool parseCodes(BitReader& in, const CodeLengths& lens, ParsedStream& s, size_t maxRaw) {
  Decoding lit, dist;
  if (!lit.build(lens.lit, lens.nlit, true) || !dist.build(lens.dist, lens.ndist, true)) return false;
  for (;;) {
    int sym = lit.decode(in);
    if (sym < 0) return false;
    if (sym < 256) {
      if (s.raw.size() >= maxRaw) return false;
      s.raw.push_back(uint8_t(sym));
      s.tokens.push_back(literal(uint8_t(sym)));
      continue;
    }
    if (sym == kEndOfBlock) return true;
    unsigned li = unsigned(sym) - 257;
    if (li >= 29) return false;
    unsigned len = kLengthBase[li] + in.get(kLengthExtra[li]);
    // 284 with all extra bits set would say 258 a second way; inflaters differ on it.
    if (len > kMaxMatch) return false;
    int dsym = dist.decode(in);
    if (dsym < 0 || dsym >= int(kDistCodes)) return false;
    unsigned d = kDistBase[dsym] + in.get(kDistExtra[dsym]);
    // Raw never outgrows maxRaw, so the subtraction cannot wrap.
    if (in.overrun || d > s.raw.size() || len > maxRaw - s.raw.size()) return false;
    size_t from = s.raw.size() - d;
    // Source and target may overlap: distance 1 and length 4 repeat the last byte four times, so
    // bytes must be copied one by one. Indexing from the start survives the vector's reallocation.
    for (unsigned i = 0; i < len; ++i) s.raw.push_back(s.raw[from + i]);
    s.tokens.push_back(Token{uint16_t(len), uint16_t(d)});
  }
}

}  // namespace

std::optional<ParsedStream> parseStream(const uint8_t* data, size_t size, size_t maxRaw) {
  ParsedStream s;
  BitReader in(data, size);
  static const CodeLengths fixed = fixedLengths();
  for (bool final = false; !final;) {
    ParsedBlock b;
    b.bitBegin = in.position();
    b.final = final = in.bit() != 0;
    b.type = BlockType(in.get(2));
    b.rawBegin = s.raw.size();
    b.firstToken = s.tokens.size();
    if (b.type == kStored) {
      // At bit 3 this gives 5, at bit 8 it gives 0.
      b.padCount = unsigned((8 - in.position() % 8) % 8);
      b.padBits = in.get(b.padCount);
      unsigned len = in.get(16), nlen = in.get(16);
      if (in.overrun || len != (~nlen & 0xFFFF) || in.position() / 8 + len > size || len > maxRaw - s.raw.size())
        return std::nullopt;
      const uint8_t* p = data + in.position() / 8;
      s.raw.insert(s.raw.end(), p, p + len);
      in.seek(in.position() + uint64_t(len) * 8);
    } else if (b.type == kFixed) {
      if (!parseCodes(in, fixed, s, maxRaw)) return std::nullopt;
    } else if (b.type == kDynamic) {
      uint64_t start = in.position();
      CodeLengths lens;
      if (!readDynamicHeader(in, lens)) return std::nullopt;
      // The header's length is known only once it is parsed, so a second reader goes over the same
      // bits to keep them exactly.
      BitReader copy(data, size, start);
      for (uint64_t i = start; i < in.position(); ++i) b.header.put(copy.bit(), 1);
      if (!parseCodes(in, lens, s, maxRaw)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (in.overrun) return std::nullopt;
    b.endToken = s.tokens.size();
    b.rawEnd = s.raw.size();
    s.blocks.push_back(b);
  }
  s.finalPadCount = unsigned((8 - in.position() % 8) % 8);
  s.finalPadBits = in.get(s.finalPadCount);
  s.size = in.position() / 8;
  return s;
}

}  // namespace vxcodec::deflate
