#include "patchformat/patch_writer.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "codec/little_endian.h"
#include "codec/memory_streams.h"
#include "patchformat/container_layout.h"
#include "patchformat/manifest_codec.h"

namespace vxpatch {
namespace {

// Passes a blob through to the patch while counting and hashing it.
class BlobSink : public vxcodec::OutputStream {
 public:
  BlobSink(std::ostream& out, Sha256& whole) : out_(out), whole_(whole) {}
  void write(const uint8_t* data, size_t n) override {
    out_.write(reinterpret_cast<const char*>(data), std::streamsize(n));
    if (!out_) throw std::runtime_error("writing the patch failed");
    whole_.update(data, n);
    blob_.update(data, n);
    size_ += n;
  }
  uint64_t size() const { return size_; }
  Hash256 finish() { return blob_.finish(); }

 private:
  std::ostream& out_;
  Sha256& whole_;
  Sha256 blob_;
  uint64_t size_ = 0;
};

void writeAll(std::ostream& out, Sha256* whole, const uint8_t* data, size_t n) {
  out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
  if (!out) throw std::runtime_error("writing the patch failed");
  if (whole) whole->update(data, n);
}

}  // namespace

void writePatch(const Manifest& manifestIn, const BlobWriter& writeBlob, std::ostream& out) {
  using namespace layout;
  Manifest manifest = manifestIn;
  std::vector<uint8_t> raw = encodeManifest(manifest);
  vxcodec::MemoryOutput stored;
  vxcodec::encodeDelta(nullptr, 0, raw.data(), raw.size(), stored);
  uint64_t blobsBegin = kHeaderSize + stored.bytes.size();
  uint64_t at = blobsBegin;
  for (BlobInfo& b : manifest.blobs) {
    b.offset = at;
    at += b.size;
  }
  validateManifest(manifest, blobsBegin, at);
  uint64_t totalLength = at + kTrailerSize;

  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  vxcodec::storeLe32(header + kVersionAt, kFormatVersion);
  vxcodec::storeLe32(header + kHeaderSizeAt, kHeaderSize);
  vxcodec::storeLe64(header + kTotalLengthAt, totalLength);
  vxcodec::storeLe64(header + kManifestSizeAt, stored.bytes.size());
  vxcodec::storeLe64(header + kManifestRawSizeAt, raw.size());
  Hash256 manifestHash = sha256(stored.bytes.data(), stored.bytes.size());
  std::memcpy(header + kManifestHashAt, manifestHash.bytes.data(), 32);
  Hash256 headerHash = sha256(header, kHeaderHashAt);
  std::memcpy(header + kHeaderHashAt, headerHash.bytes.data(), 32);

  Sha256 whole;
  writeAll(out, &whole, header, kHeaderSize);
  writeAll(out, &whole, stored.bytes.data(), stored.bytes.size());
  for (uint32_t i = 0; i < manifest.blobs.size(); ++i) {
    BlobSink sink(out, whole);
    writeBlob(i, sink);
    if (sink.size() != manifest.blobs[i].size || sink.finish() != manifest.blobs[i].hash)
      throw std::logic_error("blob " + std::to_string(i) + " is not the one the manifest describes");
  }
  uint8_t trailer[kTrailerSize] = {};
  std::memcpy(trailer, kTrailerMagic, sizeof kTrailerMagic);
  vxcodec::storeLe64(trailer + kTrailerLengthAt, totalLength);
  Hash256 wholeHash = whole.finish();
  std::memcpy(trailer + kTrailerHashAt, wholeHash.bytes.data(), 32);
  writeAll(out, nullptr, trailer, kTrailerSize);
}

}  // namespace vxpatch
