// The decoder: the old side expanded into scratch, the new file made again as the inner delta
// gives its expanded form.
#include <algorithm>
#include <cstring>
#include <string>

#include "codec/content/content_delta.h"
#include "codec/content/envelope.h"
#include "codec/content/inflater.h"
#include "codec/content/layout.h"
#include "codec/content/new_rebuild.h"
#include "codec/content/old_expansion.h"
#include "codec/memory_streams.h"
#include "codec/varint.h"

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
    if (std::optional<uint64_t> v = getVarint([this] { return byte(); })) return *v;
    throw DecodeError("delta has a malformed number");
  }

 private:
  InputStream& in_;
};

// The plain delta reads its magic itself: it gets the bytes already read back first.
class Rewound : public InputStream {
 public:
  Rewound(const uint8_t* head, size_t n, InputStream& rest) : head_(head), left_(n), rest_(rest) {}
  size_t read(uint8_t* out, size_t n) override {
    if (!left_) return rest_.read(out, n);
    n = std::min(n, left_);
    std::memcpy(out, head_, n);
    head_ += n;
    left_ -= n;
    return n;
  }

 private:
  const uint8_t* head_;
  size_t left_;
  InputStream& rest_;
};

}  // namespace

// Functions, not constants of other sources, so that this is right whatever their order of
// initialisation.
const size_t kContentDecodeMemoryBound = kDecodeMemoryBound + content::ExpandedOld::memoryBound() +
                                         content::NewRebuild::memoryBound() + content::kInflaterMemoryBound +
                                         2 * sizeof(content::SourceReader) + (64 << 10);

void decodeContentDelta(ByteSource& old, InputStream& delta, OutputStream& out, ScratchSpace& scratch) {
  EnvelopeReader in(delta);
  uint8_t magic[4];
  size_t got = 0;
  while (got < 4) {
    size_t n = delta.read(magic + got, 4 - got);
    if (n == 0) break;
    got += n;
  }
  if (got < 4 || std::memcmp(magic, content::kMagic, 3) != 0) {
    Rewound plain(magic, got, delta);
    return decodeDelta(old, plain, out);
  }
  if (magic[3] != content::kMagic[3])
    throw DecodeError(std::string("content delta of format version ") + char(magic[3]) +
                      ", this decoder reads version " + char(content::kMagic[3]) + " only: build the patch again");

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
