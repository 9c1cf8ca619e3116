#include "patchformat/patch_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "patchformat/container_layout.h"
#include "patchformat/manifest_codec.h"

namespace vxpatch {
namespace {

constexpr size_t kChunk = 1 << 20;       // verification reads
constexpr size_t kStreamChunk = 64 << 10;  // per open blob stream

[[noreturn]] void fail(PatchErrorCode code, const std::string& what) { throw PatchError(code, what); }

Hash256 hashAt(const uint8_t* p) {
  Hash256 h;
  std::memcpy(h.bytes.data(), p, 32);
  return h;
}

class BlobStream : public vxcodec::InputStream {
 public:
  BlobStream(ByteSource& source, uint64_t start, const BlobInfo& blob, uint32_t index)
      : source_(source), start_(start), blob_(blob), index_(index), buffer_(kStreamChunk) {}

  size_t read(uint8_t* out, size_t n) override {
    if (filled_ == used_) refill();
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
    if (done_ == blob_.size && hasher_.finish() != blob_.hash)
      fail(PatchErrorCode::Corrupt, "blob " + std::to_string(index_) + " changed since it was checked");
    filled_ = n;
  }

  ByteSource& source_;
  uint64_t start_;
  BlobInfo blob_;
  uint32_t index_;
  std::vector<uint8_t> buffer_;
  size_t filled_ = 0, used_ = 0;
  uint64_t done_ = 0;
  Sha256 hasher_;
};

}  // namespace

PatchReader::PatchReader(ByteSource& source, uint64_t offset) : source_(source), offset_(offset) {
  using namespace layout;
  uint64_t have = source.size() > offset ? source.size() - offset : 0;
  uint8_t header[kHeaderSize];
  size_t got = size_t(std::min<uint64_t>(have, kHeaderSize));
  source.readAt(offset, header, got);
  if (std::memcmp(header, kMagic, std::min<size_t>(got, sizeof kMagic)) != 0)
    fail(PatchErrorCode::NotAPatch, "no patch starts at offset " + std::to_string(offset));
  if (got < kHeaderSize) fail(PatchErrorCode::Truncated, "the patch ends inside its header");
  version_ = getU32(header + kVersionAt);
  if (version_ != kFormatVersion)
    fail(PatchErrorCode::Version, "format version " + std::to_string(version_) +
                                      " is not known to this reader (it reads version 1)");
  if (sha256(header, kHeaderHashAt) != hashAt(header + kHeaderHashAt))
    fail(PatchErrorCode::Corrupt, "the header checksum does not match");
  totalLength_ = getU64(header + kTotalLengthAt);
  uint64_t manifestSize = getU64(header + kManifestSizeAt);
  if (getU32(header + kHeaderSizeAt) != kHeaderSize || manifestSize > kMaxManifestSize ||
      totalLength_ < kHeaderSize + kTrailerSize ||
      manifestSize > totalLength_ - kHeaderSize - kTrailerSize)
    fail(PatchErrorCode::Malformed, "the header's sizes do not fit together");
  if (totalLength_ > have)
    fail(PatchErrorCode::Truncated, "the patch claims " + std::to_string(totalLength_) +
                                        " bytes but only " + std::to_string(have) + " are there");

  uint8_t trailer[kTrailerSize];
  source.readAt(offset + totalLength_ - kTrailerSize, trailer, kTrailerSize);
  if (std::memcmp(trailer, kTrailerMagic, sizeof kTrailerMagic) != 0 ||
      getU64(trailer + kTrailerLengthAt) != totalLength_)
    fail(PatchErrorCode::Corrupt, "the trailer does not match the header");

  std::vector<uint8_t> manifest(static_cast<size_t>(manifestSize));
  source.readAt(offset + kHeaderSize, manifest.data(), manifest.size());
  if (sha256(manifest.data(), manifest.size()) != hashAt(header + kManifestHashAt))
    fail(PatchErrorCode::Corrupt, "the manifest checksum does not match");
  manifest_ = decodeManifest(manifest.data(), manifest.size());
  blobsBegin_ = kHeaderSize + manifestSize;
  validateManifest(manifest_, blobsBegin_, totalLength_ - kTrailerSize);
}

void PatchReader::verifyAll(const Progress& progress) const {
  using namespace layout;
  Sha256 whole;
  std::vector<uint8_t> buffer(kChunk);
  auto feed = [&](uint64_t from, uint64_t to, Sha256* part) {
    while (from < to) {
      size_t n = size_t(std::min<uint64_t>(to - from, buffer.size()));
      source_.readAt(offset_ + from, buffer.data(), n);
      whole.update(buffer.data(), n);
      if (part) part->update(buffer.data(), n);
      from += n;
      if (progress) progress(from, totalLength_);
    }
  };
  feed(0, blobsBegin_, nullptr);
  for (size_t i = 0; i < manifest_.blobs.size(); ++i) {
    const BlobInfo& blob = manifest_.blobs[i];
    Sha256 hash;
    feed(blob.offset, blob.offset + blob.size, &hash);
    if (hash.finish() != blob.hash)
      fail(PatchErrorCode::Corrupt, "the checksum of blob " + std::to_string(i) + " does not match");
  }
  uint8_t trailer[kTrailerSize];
  source_.readAt(offset_ + totalLength_ - kTrailerSize, trailer, kTrailerSize);
  if (whole.finish() != hashAt(trailer + kTrailerHashAt))
    fail(PatchErrorCode::Corrupt, "the checksum over the whole patch does not match");
  if (progress) progress(totalLength_, totalLength_);
}

std::unique_ptr<vxcodec::InputStream> PatchReader::openBlob(uint32_t index) const {
  if (index >= manifest_.blobs.size())
    throw std::out_of_range("blob " + std::to_string(index) + " does not exist");
  const BlobInfo& blob = manifest_.blobs[index];
  return std::make_unique<BlobStream>(source_, offset_ + blob.offset, blob, index);
}

}  // namespace vxpatch
