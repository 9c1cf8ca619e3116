/*
 * Runs zlib's inflate over input cut into 64 KiB pieces. A wrapper class owns the zlib state and
 * passes what it inflates to a caller's sink, which can stop it by returning false. One function
 * scans memory for the end of a raw deflate stream and checksums its output; the other expands a
 * file region, lifting PNG image data out of its chunks. Both sinks refuse bytes beyond maxRaw
 * before counting or passing them on.
 */
#include "codec/content/inflater.h"

#include <zlib.h>

#include <new>

#include "codec/content/png_chunks.h"

namespace vxcodec::content {

namespace {

constexpr size_t kPiece = 1 << 16;

// zlib's allocations go through operator new, so they count where memory is counted.
voidpf allocate(voidpf, uInt items, uInt size) { return ::operator new[](size_t(items) * size, std::nothrow); }
void release(voidpf, voidpf p) { ::operator delete[](p); }

class Inflater {
 public:
  explicit Inflater(int windowBits) {
    z_.zalloc = allocate;
    z_.zfree = release;
    if (inflateInit2(&z_, windowBits) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Feeds n bytes; returns how many of them the stream took (fewer only at its end). `sink` gets
  // the inflated bytes. False from a damaged stream.
  template <typename Sink>
  bool feed(const uint8_t* in, size_t n, size_t& taken, Sink&& sink) {
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = uInt(n);
    // Z_BUF_ERROR is not damage here: when a round fills out_ exactly, zlib may hold more, so the
    // loop goes again, and that round can find nothing left to do.
    while (!ended_) {
      z_.next_out = out_;
      z_.avail_out = sizeof out_;
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END)
        ended_ = true;
      else if (rc != Z_OK && rc != Z_BUF_ERROR)
        return false;
      size_t made = sizeof out_ - z_.avail_out;
      if (made && !sink(out_, made)) return false;
      // Input used up with room left in out_ means zlib has given all it can until the next feed.
      // A full out_ proves nothing, so it must not stop here.
      if (!ended_ && z_.avail_in == 0 && z_.avail_out != 0) break;
      if (rc == Z_BUF_ERROR && made == 0) break;
    }
    taken = n - z_.avail_in;
    return true;
  }
  bool ended() const { return ended_; }

 private:
  z_stream z_{};
  bool ended_ = false;
  uint8_t out_[kPiece];
};

}  // namespace

// The object already counts its own output piece; the rest covers inflateRegion's read buffer and
// zlib's window and state.
const size_t kInflaterMemoryBound = sizeof(Inflater) + 2 * kPiece + (64 << 10);

std::optional<StreamEnd> findStreamEnd(const uint8_t* data, uint64_t size, uint64_t maxRaw) {
  auto inflater = std::make_unique<Inflater>(-15);
  StreamEnd end;
  uint32_t crc = uint32_t(crc32(0, nullptr, 0));
  uLong adler = adler32(0, nullptr, 0);
  auto sink = [&](const uint8_t* p, size_t n) {
    // Subtracting keeps this from overflowing, as rawSize never passes maxRaw: with maxRaw 100 and
    // rawSize 90, 10 more bytes pass and 11 are refused.
    if (n > maxRaw - end.rawSize) return false;
    end.rawSize += n;
    crc = uint32_t(crc32(crc, p, uInt(n)));
    adler = adler32(adler, p, uInt(n));
    return true;
  };
  while (end.size < size && !inflater->ended()) {
    size_t piece = size_t(std::min<uint64_t>(size - end.size, kPiece)), taken = 0;
    if (!inflater->feed(data + end.size, piece, taken, sink)) return std::nullopt;
    end.size += taken;
    if (taken < piece && !inflater->ended()) return std::nullopt;
  }
  // The data ran out before the stream's final block was complete.
  if (!inflater->ended()) return std::nullopt;
  end.crc32 = crc;
  end.adler32 = uint32_t(adler);
  return end;
}

uint64_t inflateRegion(ByteSource& file, Wrapping wrapping, uint64_t offset, uint64_t size, uint64_t maxRaw,
                       OutputStream& out) {
  if (offset > file.size() || size > file.size() - offset) throw DecodeError("old region outside the old content");
  bool png = wrapping == Wrapping::kPngImage;
  // PNG image data is a zlib stream, so 15 has zlib read the header and verify the Adler-32; -15
  // means bare deflate with neither.
  auto inflater = std::make_unique<Inflater>(png ? 15 : -15);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPiece]);
  uint64_t made = 0;
  auto sink = [&](const uint8_t* p, size_t n) {
    if (n > maxRaw - made) return false;
    made += n;
    out.write(p, n);
    return true;
  };
  // Feeds [at, at + n) of the file to the stream, which must take all of it.
  auto feedRange = [&](uint64_t at, uint64_t n) {
    while (n) {
      // Catches a stream that ended exactly on a piece boundary with region bytes still to come;
      // the check on taken below catches an end inside a piece.
      if (inflater->ended()) throw DecodeError("old deflate stream ends before its region");
      size_t piece = size_t(std::min<uint64_t>(n, kPiece)), taken = 0;
      file.readAt(at, buffer.get(), piece);
      if (!inflater->feed(buffer.get(), piece, taken, sink)) throw DecodeError("old deflate stream is damaged");
      if (taken != piece) throw DecodeError("old deflate stream ends before its region");
      at += piece;
      n -= piece;
    }
  };
  if (!png) {
    feedRange(offset, size);
  } else {
    for (uint64_t at = offset, end = offset + size; at < end;) {
      uint8_t head[8];
      if (end - at < png::kChunkFraming) throw DecodeError("old image data chunk is cut");
      file.readAt(at, head, 8);
      uint64_t length = png::loadBe32(head);
      if (!png::isImageData(head + 4) || length > end - at - png::kChunkFraming)
        throw DecodeError("old image data chunk is damaged");
      // The inflater keeps its state from chunk to chunk, since one stream spans them all. Data
      // starts after the 8 bytes of length and type, and an empty chunk feeds nothing.
      feedRange(at + 8, length);
      at += png::kChunkFraming + length;
    }
  }
  if (!inflater->ended()) throw DecodeError("old deflate stream runs past its region");
  return made;
}

}  // namespace vxcodec::content
