/*
 * Opens a patch in a fixed order in which each step relies on the one before: magic, version,
 * header checksum, sizes, manifest checksum, decompression, decoding, validation. The sizes in the
 * header drive allocations only after its checksum and their limits have been checked. Blob
 * offsets count from the start of the patch, so reads add offset_ to reach the place in the
 * source. The blobs are read later through that same source, either all together by verifyAll or
 * singly through a BlobStream, which hashes them again.
 */
#include "patchformat/patch_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codec/little_endian.h"
#include "codec/memory_streams.h"
#include "patchformat/container_layout.h"
#include "patchformat/manifest_codec.h"

namespace vxpatch {
namespace {

constexpr size_t kChunk = 1 << 20;         // verification reads
constexpr size_t kStreamChunk = 64 << 10;  // per open blob stream

[[noreturn]] void fail(PatchErrorCode code, const std::string& what) { throw PatchError(code, what); }

// An old file of length zero, which lets decodeDelta rebuild the manifest from the stored bytes
// alone.
class NoOldContent : public vxcodec::ByteSource {
 public:
  uint64_t size() const override { return 0; }
  void readAt(uint64_t, uint8_t*, size_t) override {}
};

// Collects decoded bytes up to the size the header declared, and not one more. Memory grows with
// what the stream really holds, never with what the header merely declares.
class BoundedSink : public vxcodec::OutputStream {
 public:
  explicit BoundedSink(size_t limit) : limit_(limit) {}
  void write(const uint8_t* data, size_t n) override {
    // Compares with the room left instead of adding, so a huge n cannot overflow. With a limit of
    // 100 and 90 bytes held, 10 more fit and 11 throw. The subtraction cannot wrap because this
    // test keeps bytes within limit_.
    if (n > limit_ - bytes.size()) fail(PatchErrorCode::Malformed, "the manifest is longer than its header says");
    bytes.insert(bytes.end(), data, data + n);
  }
  std::vector<uint8_t> bytes;

 private:
  size_t limit_;
};

// The manifest is stored compressed (a delta from nothing); its checksum has been checked already.
std::vector<uint8_t> unpackManifest(const std::vector<uint8_t>& stored, size_t rawSize) {
  NoOldContent nothing;
  vxcodec::MemoryInput in(stored);
  BoundedSink out(rawSize);
  try {
    vxcodec::decodeDelta(nothing, in, out);
  } catch (const vxcodec::DecodeError& e) {
    fail(PatchErrorCode::Malformed, std::string("the manifest does not decompress: ") + e.what());
  }
  // BoundedSink has ruled out too many bytes, so past this line the size is exactly rawSize.
  if (out.bytes.size() != rawSize) fail(PatchErrorCode::Malformed, "the manifest is shorter than its header says");
  uint8_t extra;
  if (in.read(&extra, 1) != 0) fail(PatchErrorCode::Malformed, "bytes after the compressed manifest");
  // The move is needed because a member of a local object is not moved implicitly; without it the
  // whole manifest would be copied.
  return std::move(out.bytes);
}

// The caller must have 32 readable bytes at p.
Hash256 hashAt(const uint8_t* p) {
  Hash256 h;
  std::memcpy(h.bytes.data(), p, 32);
  return h;
}

// Serves a blob from a buffer that refill loads and hashes chunk by chunk. It keeps its own copy
// of the BlobInfo but only a reference to the source.
class BlobStream : public vxcodec::InputStream {
 public:
  BlobStream(vxcodec::ByteSource& source, uint64_t start, const BlobInfo& blob, uint32_t index)
      : source_(source), start_(start), blob_(blob), index_(index), buffer_(kStreamChunk) {}

  size_t read(uint8_t* out, size_t n) override {
    if (filled_ == used_) refill();
    // May hand out fewer bytes than asked for: a blob of 100,000 bytes arrives as at most 65,536
    // and then 34,464, whatever n is. Zero for a nonzero n means the end.
    size_t take = std::min(n, filled_ - used_);
    std::memcpy(out, buffer_.data() + used_, take);
    used_ += take;
    return take;
  }

 private:
  void refill() {
    uint64_t left = blob_.size - done_;
    size_t n = size_t(std::min<uint64_t>(left, buffer_.size()));
    used_ = filled_ = 0;
    if (n == 0) return;
    source_.readAt(start_ + done_, buffer_.data(), n);
    hasher_.update(buffer_.data(), n);
    done_ += n;
    // finish runs once, when the last byte has been hashed, because later refills return at n ==
    // 0. filled_ is set only after this comparison, so a last chunk that fails it is not handed
    // out, though earlier chunks already were.
    if (done_ == blob_.size && hasher_.finish() != blob_.hash)
      fail(PatchErrorCode::Corrupt, "blob " + std::to_string(index_) + " changed since it was checked");
    filled_ = n;
  }

  vxcodec::ByteSource& source_;
  uint64_t start_;
  BlobInfo blob_;
  uint32_t index_;
  std::vector<uint8_t> buffer_;
  size_t filled_ = 0, used_ = 0;
  uint64_t done_ = 0;
  Sha256 hasher_;
};

}  // namespace

PatchReader::PatchReader(vxcodec::ByteSource& source, uint64_t offset) : source_(source), offset_(offset) {
  using namespace layout;
  // An offset past the end counts as nothing available instead of wrapping around.
  uint64_t have = source.size() > offset ? source.size() - offset : 0;
  uint8_t header[kHeaderSize];
  size_t got = size_t(std::min<uint64_t>(have, kHeaderSize));
  source.readAt(offset, header, got);
  // Compares only the bytes that are there, so a source that is empty or stops inside a matching
  // magic is reported as Truncated, not as NotAPatch.
  if (std::memcmp(header, kMagic, std::min<size_t>(got, sizeof kMagic)) != 0)
    fail(PatchErrorCode::NotAPatch, "no patch starts at offset " + std::to_string(offset));
  if (got < kHeaderSize) fail(PatchErrorCode::Truncated, "the patch ends inside its header");
  // Tested before the header checksum, so a patch of another version is reported as that even if
  // its checksum would not match here.
  version_ = vxcodec::loadLe32(header + kVersionAt);
  if (version_ < kFormatVersion)
    fail(PatchErrorCode::Version, "format version " + std::to_string(version_) + " is older than this reader's (" +
                                      std::to_string(kFormatVersion) + "); build the patch again with this patchkit");
  if (version_ != kFormatVersion)
    fail(PatchErrorCode::Version, "format version " + std::to_string(version_) +
                                      " is not known to this reader (it reads version " +
                                      std::to_string(kFormatVersion) + ")");
  if (sha256(header, kHeaderHashAt) != hashAt(header + kHeaderHashAt))
    fail(PatchErrorCode::Corrupt, "the header checksum does not match");
  totalLength_ = vxcodec::loadLe64(header + kTotalLengthAt);
  uint64_t storedSize = vxcodec::loadLe64(header + kManifestSizeAt);
  uint64_t rawSize = vxcodec::loadLe64(header + kManifestRawSizeAt);
  // The test against kMinTotalLength must precede the subtraction, which would otherwise wrap. The
  // two upper limits bound the memory set aside for the manifest.
  if (storedSize > kMaxManifestSize || rawSize > kMaxManifestSize || totalLength_ < kMinTotalLength ||
      storedSize > totalLength_ - kMinTotalLength)
    fail(PatchErrorCode::Malformed, "the header's sizes do not fit together");
  // Only a shortfall is an error; bytes beyond the claimed length are accepted and ignored.
  if (totalLength_ > have)
    fail(PatchErrorCode::Truncated,
         "the patch claims " + std::to_string(totalLength_) + " bytes but only " + std::to_string(have) + " are there");

  std::vector<uint8_t> stored(static_cast<size_t>(storedSize));
  source.readAt(offset + kHeaderSize, stored.data(), stored.size());
  if (sha256(stored.data(), stored.size()) != hashAt(header + kManifestHashAt))
    fail(PatchErrorCode::Corrupt, "the manifest checksum does not match");
  std::vector<uint8_t> raw = unpackManifest(stored, static_cast<size_t>(rawSize));
  blobsBegin_ = kHeaderSize + storedSize;
  manifest_ = decodeManifest(raw.data(), raw.size(), blobsBegin_);
  validateManifest(manifest_, blobsBegin_, totalLength_);
}

void PatchReader::verifyAll(const Progress& progress) const {
  // The header and the manifest were checked on opening; the blobs hold every byte after them.
  std::vector<uint8_t> buffer(kChunk);
  if (progress) progress(blobsBegin_, totalLength_);
  for (size_t i = 0; i < manifest_.blobs.size(); ++i) {
    const BlobInfo& blob = manifest_.blobs[i];
    Sha256 hash;
    // A blob of 2.5 MiB is read as 1, 1 and 0.5 MiB. As from counts from the start of the patch,
    // it also serves as the progress value.
    for (uint64_t from = blob.offset, to = blob.offset + blob.size; from < to;) {
      size_t n = size_t(std::min<uint64_t>(to - from, buffer.size()));
      source_.readAt(offset_ + from, buffer.data(), n);
      hash.update(buffer.data(), n);
      from += n;
      if (progress) progress(from, totalLength_);
    }
    if (hash.finish() != blob.hash)
      fail(PatchErrorCode::Corrupt, "the checksum of blob " + std::to_string(i) + " does not match");
  }
  // Without blobs the loop reports nothing, so this makes sure a last call with done equal to
  // total is made.
  if (progress) progress(totalLength_, totalLength_);
}

std::unique_ptr<vxcodec::InputStream> PatchReader::openBlob(uint32_t index) const {
  // A wrong index is the caller's mistake and not damage in the patch, hence no PatchError.
  if (index >= manifest_.blobs.size()) throw std::out_of_range("blob " + std::to_string(index) + " does not exist");
  const BlobInfo& blob = manifest_.blobs[index];
  return std::make_unique<BlobStream>(source_, offset_ + blob.offset, blob, index);
}

}  // namespace vxpatch
