// Opens a patch inside any seekable byte source at an offset (a file of its own, or the data behind
// an executable image), checks it, and hands out its manifest and its blobs as bounded streams.
// Nothing is held in memory but the manifest and a small read buffer per open stream.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "codec/delta.h"
#include "patchformat/byte_source.h"
#include "patchformat/manifest.h"
#include "patchformat/patch_error.h"

namespace vxpatch {

class PatchReader {
 public:
  // Reads the header and the manifest and checks them fully: magic, version, lengths, both
  // checksums, structure and every path. Blobs are not read yet. Throws PatchError.
  // The source must outlive the reader and every stream it opens.
  PatchReader(vxcodec::ByteSource& source, uint64_t offset = 0);

  uint32_t formatVersion() const { return version_; }
  uint64_t offset() const { return offset_; }
  // Bytes from the magic to the end of the last blob; whatever follows (a signature) is not ours.
  uint64_t totalLength() const { return totalLength_; }
  const Manifest& manifest() const { return manifest_; }

  // Reads every blob once and checks its checksum (the header's and the manifest's were checked
  // on opening).
  // progress(done, total) is called now and then. Throws PatchError.
  using Progress = std::function<void(uint64_t done, uint64_t total)>;
  void verifyAll(const Progress& progress = {}) const;

  // A stream over one blob, for vxcodec::decodeDelta. It checks the blob's checksum again as it
  // delivers the last byte and throws PatchError(Corrupt) instead of delivering a damaged end, so
  // a patch changed after verifyAll is still caught. Streams share the source: read one at a time
  // unless the source's readAt is safe to call from several threads.
  std::unique_ptr<vxcodec::InputStream> openBlob(uint32_t index) const;

 private:
  vxcodec::ByteSource& source_;
  uint64_t offset_;
  uint32_t version_ = 0;
  uint64_t totalLength_ = 0;
  uint64_t blobsBegin_ = 0;
  Manifest manifest_;
};

}  // namespace vxpatch
