/*
 * Settles the whole layout before the first byte goes out, then writes header, manifest and blobs
 * strictly forward, so the stream need not be seekable. Each blob passes through a BlobSink, and a
 * mismatch shows only after its bytes are written; an exception can therefore leave a partial
 * patch in the stream.
 */
#include "patchformat/patch_writer.h"

#include <stdexcept>
#include <string>

#include "patchformat/container_frame.h"
#include "patchformat/manifest_codec.h"

namespace vxpatch {
namespace {

// Passes a blob through to the patch while counting and hashing it.
class BlobSink : public vxcodec::OutputStream {
 public:
  explicit BlobSink(std::ostream& out) : out_(out) {}
  void write(const uint8_t* data, size_t n) override {
    out_.write(reinterpret_cast<const char*>(data), std::streamsize(n));
    if (!out_) throw std::runtime_error("writing the patch failed");
    blob_.update(data, n);
    size_ += n;
  }
  uint64_t size() const { return size_; }
  Hash256 finish() { return blob_.finish(); }

 private:
  std::ostream& out_;
  Sha256 blob_;
  uint64_t size_ = 0;
};

void writeAll(std::ostream& out, const uint8_t* data, size_t n) {
  out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
  if (!out) throw std::runtime_error("writing the patch failed");
}

}  // namespace

void writePatch(const Manifest& manifestIn, const BlobWriter& writeBlob, std::ostream& out) {
  using namespace layout;
  // A copy, because the offsets are filled in below and the caller's manifest stays unchanged.
  Manifest manifest = manifestIn;
  // Encoded before the offsets are set, since the first offset depends on the stored size.
  std::vector<uint8_t> raw = encodeManifest(manifest);
  const std::vector<uint8_t> stored = storedManifest(raw);
  uint64_t blobsBegin = kHeaderSize + stored.size();
  uint64_t at = blobsBegin;
  for (BlobInfo& b : manifest.blobs) {
    // With blobsBegin at 500 and sizes 100 and 50, the offsets are 500 and 600, and at ends as the
    // total length, 650.
    b.offset = at;
    at += b.size;
  }
  validateManifest(manifest, blobsBegin, at);
  const auto header = containerHeader(stored, raw.size(), at);
  writeAll(out, header.data(), header.size());
  writeAll(out, stored.data(), stored.size());
  for (uint32_t i = 0; i < manifest.blobs.size(); ++i) {
    BlobSink sink(out);
    writeBlob(i, sink);
    if (sink.size() != manifest.blobs[i].size || sink.finish() != manifest.blobs[i].hash)
      throw std::logic_error("blob " + std::to_string(i) + " is not the one the manifest describes");
  }
}

}  // namespace vxpatch
