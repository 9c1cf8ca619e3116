// The decoder: the old side expanded into scratch, the new file made again as the inner delta
// gives its expanded form.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "codec/content/content_delta.h"
#include "codec/content/envelope.h"
#include "codec/content/layout.h"
#include "codec/content/new_rebuild.h"
#include "codec/content/old_expansion.h"
#include "codec/deflate/deflate_reproduction.h"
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

// The linked zlib is probed the first time it is asked to make a stream (deflate::zlibRecipe):
// asked for the first recipe's parameters beside the old side's inflating, the probe is out of the
// way of the new side's first stream.
class ZlibProbe {
 public:
  explicit ZlibProbe(ByteSource& recipes) {
    uint8_t first;
    if (recipes.size() == 0) return;
    recipes.readAt(0, &first, 1);
    thread_ = std::thread([first] {
      try {
        deflate::zlibRecipe(&first, 1);
      } catch (...) {  // asked again, and then thrown, where the stream is made
      }
    });
  }
  ~ZlibProbe() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

// Functions, not constants of other sources, so that this is right whatever their order of
// initialisation. The old side is inflated (with zlib's probe beside it) before the inner delta is
// decoded, and the tables before both: what one of them holds is gone when the next begins.
const size_t kContentDecodeMemoryBound =
    content::ExpandedOld::memoryBound() + 2 * sizeof(content::SourceReader) + (64 << 10) +
    std::max(content::ExpandedOld::inflatingMemoryBound() + deflate::kPureRebuilderMemoryBound,
             kDecodeMemoryBound + content::NewRebuild::memoryBound());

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
  ZlibProbe probe(*recipes);
  content::ExpandedOld expandedOld(old, table, *inflated, *inflated);
  probe.join();
  content::NewRebuild rebuild(*layout, *recipes, newSize, out);
  decodeDelta(expandedOld, delta, rebuild);
  rebuild.finish();
}

}  // namespace vxcodec
