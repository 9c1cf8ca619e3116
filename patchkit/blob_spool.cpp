/*
 * Takes a delta's bytes as they are encoded, hashing and counting them on the way, and moves from
 * memory to a file at the first write that would pass the limit. Once that happens all later bytes
 * go to the file. finish must come before read, since it flushes the file and settles the hash.
 */
#include "patchkit/blob_spool.h"

#include <cstring>

#include "codec/memory_streams.h"
#include "patchkit/build_error.h"

namespace vxbuild {
namespace {

class FileInput : public vxcodec::InputStream {
 public:
  explicit FileInput(const std::filesystem::path& path) : in_(path, std::ios::binary) {
    if (!in_) throw BuildError("cannot reopen '" + path.u8string() + "'");
  }
  size_t read(uint8_t* out, size_t n) override {
    in_.read(reinterpret_cast<char*>(out), std::streamsize(n));
    // A short read at the end of the file sets eof and fail but not bad, so it passes here and
    // gcount tells how much arrived.
    if (in_.bad()) throw BuildError("reading a spooled delta failed");
    return size_t(in_.gcount());
  }

 private:
  std::ifstream in_;
};

}  // namespace

BlobSpool::~BlobSpool() {
  if (spilled_) {
    // Closed first because Windows may refuse to remove a file that is still open.
    spill_.close();
    std::error_code ignored;
    std::filesystem::remove(spillFile_, ignored);
  }
}

void BlobSpool::write(const uint8_t* data, size_t n) {
  hasher_.update(data, n);
  size_ += n;
  if (!spilled_ && memory_.size() + n <= kKeepInMemory) {
    memory_.insert(memory_.end(), data, data + n);
    return;
  }
  if (!spilled_) {
    spill_.open(spillFile_, std::ios::binary | std::ios::trunc);
    spilled_ = true;
    spill_.write(reinterpret_cast<const char*>(memory_.data()), std::streamsize(memory_.size()));
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(memory_);
  }
  spill_.write(reinterpret_cast<const char*>(data), std::streamsize(n));
  if (!spill_) throw BuildError("writing '" + spillFile_.u8string() + "' failed (disk full?)");
}

void BlobSpool::finish() {
  if (spilled_) {
    spill_.close();
    // close writes out what the stream still buffers, so a full disk may show only now.
    if (!spill_) throw BuildError("writing '" + spillFile_.u8string() + "' failed (disk full?)");
  }
  hash_ = hasher_.finish();
}

std::unique_ptr<vxcodec::InputStream> BlobSpool::read() const {
  if (spilled_) return std::make_unique<FileInput>(spillFile_);
  return std::make_unique<vxcodec::MemoryInput>(memory_);
}

}  // namespace vxbuild
