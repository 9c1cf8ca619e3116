// The decoder: the old side expanded into scratch, the new file made again as the inner delta
// gives its expanded form.
#include <cstring>

#include "codec/content/content_delta.h"
#include "codec/content/envelope.h"
#include "codec/content/inflater.h"
#include "codec/content/layout.h"
#include "codec/content/new_rebuild.h"
#include "codec/content/old_expansion.h"
#include "codec/memory_streams.h"

namespace vxcodec {

namespace {

class EnvelopeReader {
 public:
  explicit EnvelopeReader(InputStream& in) : in_(in) {}
  uint8_t byte() {
    uint8_t b;
    if (in_.read(&b, 1) != 1) throw DecodeError("delta is truncated");
    return b;
  }
  uint64_t varint() {
    uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      uint8_t b = byte();
      if (shift == 63 && b > 1) break;
      v |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    throw DecodeError("delta has a malformed number");
  }

 private:
  InputStream& in_;
};

// The envelope's own fields are read a byte at a time; the sub-deltas read the stream themselves.
void readHead(EnvelopeReader& in, content::Kind& kind) {
  uint8_t magic[4];
  for (uint8_t& b : magic) b = in.byte();
  if (std::memcmp(magic, content::kMagic, 3) == 0 && magic[3] != content::kMagic[3])
    throw DecodeError(std::string("content delta of format version ") + char(magic[3]) +
                      ", this decoder reads version " + char(content::kMagic[3]) + " only: build the patch again");
  if (std::memcmp(magic, content::kMagic, 4) != 0) throw DecodeError("not a content delta");
  uint8_t k = in.byte();
  if (k > uint8_t(content::Kind::kExpanded)) throw DecodeError("content delta of unknown kind");
  kind = content::Kind(k);
}

}  // namespace

// Functions, not constants of other sources, so that this is right whatever their order of
// initialisation.
const size_t kContentDecodeMemoryBound = kDecodeMemoryBound + content::ExpandedOld::memoryBound() +
                                         content::NewRebuild::memoryBound() + content::kInflaterMemoryBound +
                                         2 * sizeof(content::SourceReader) + (64 << 10);

void decodeContentDelta(ByteSource& old, InputStream& delta, OutputStream& out, ScratchSpace& scratch) {
  EnvelopeReader in(delta);
  content::Kind kind;
  readHead(in, kind);
  if (kind == content::Kind::kPlain) return decodeDelta(old, delta, out);

  uint64_t oldSize = in.varint(), newSize = in.varint();
  if (oldSize != old.size()) throw DecodeError("delta was made for old content of another size");
  MemoryView nothing(nullptr, 0);
  std::unique_ptr<ScratchFile> oldTable = scratch.create(), layout = scratch.create(), recipes = scratch.create();
  decodeDelta(nothing, delta, *oldTable);
  decodeDelta(*oldTable, delta, *layout);
  decodeDelta(nothing, delta, *recipes);

  std::unique_ptr<ScratchFile> inflated = scratch.create();
  content::SourceReader table(*oldTable, 0, oldTable->size());
  content::ExpandedOld expandedOld(old, table, *inflated, *inflated);
  content::NewRebuild rebuild(*layout, *recipes, newSize, out);
  decodeDelta(expandedOld, delta, rebuild);
  rebuild.finish();
}

}  // namespace vxcodec
