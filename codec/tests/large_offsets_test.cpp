// Long tier (VX_LONG=1): a sparse old file over 4 GiB and a new one whose changes sit beyond
// 4 GiB, so every size and offset needs 64 bits; round trip through files, old read by seeks.
// Exits 77 (skipped) outside the long tier.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "codec/delta.h"
#include "codec/tests/test_data.h"

namespace {

using vxcodec::test::Bytes;
constexpr uint64_t kSize = (uint64_t(9) << 29) + 12345;  // 4.5 GiB and a bit

struct Mapped {
  int fd;
  const uint8_t* data;
  Mapped(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {
    // With a failed open, fd is -1 and mmap fails too, so one check after it covers both calls.
    void* p = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0);
    if (fd < 0 || p == MAP_FAILED) throw std::runtime_error("cannot map " + path);
    data = static_cast<const uint8_t*>(p);
  }
  ~Mapped() {
    munmap(const_cast<uint8_t*>(data), kSize);
    close(fd);
  }
};

// Extending by ftruncate leaves holes that read as zeros, so only the islands are written out.
// Each island must end within kSize, or the file would grow past it.
void makeSparse(const std::string& path, const std::vector<std::pair<uint64_t, Bytes>>& islands) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, off_t(kSize)) != 0) throw std::runtime_error("cannot create " + path);
  for (const auto& [at, bytes] : islands)
    if (pwrite(fd, bytes.data(), bytes.size(), off_t(at)) != ssize_t(bytes.size())) throw std::runtime_error("write");
  close(fd);
}

struct FileOld : vxcodec::ByteSource {
  int fd;
  explicit FileOld(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {}
  ~FileOld() override { close(fd); }
  uint64_t size() const override { return kSize; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    // A read outside the old file throws logic_error, which main reports as a failed run.
    if (offset + n > kSize || pread(fd, out, n, off_t(offset)) != ssize_t(n)) throw std::logic_error("bad old read");
  }
};

struct BufferOut : vxcodec::OutputStream {
  Bytes bytes;
  void write(const uint8_t* p, size_t n) override { bytes.insert(bytes.end(), p, p + n); }
};

// Keeps a reference, so the buffer must outlive the stream. A read returns fewer than n bytes only
// at the end, and 0 once all is consumed.
struct BufferIn : vxcodec::InputStream {
  const Bytes& b;
  size_t pos = 0;
  explicit BufferIn(const Bytes& bytes) : b(bytes) {}
  size_t read(uint8_t* out, size_t n) override {
    n = std::min(n, b.size() - pos);
    if (n) std::memcpy(out, b.data() + pos, n);
    pos += n;
    return n;
  }
};

// Checks the output as it arrives instead of holding 4.5 GiB in memory. One mismatch clears same
// for good, while pos goes on counting so that the total can be checked too.
struct Compare : vxcodec::OutputStream {
  const uint8_t* expected;
  uint64_t pos = 0;
  bool same = true;
  void write(const uint8_t* p, size_t n) override {
    // The bound is tested before memcmp, so surplus output counts as a difference and is not
    // compared beyond the mapping.
    same = same && pos + n <= kSize && std::memcmp(p, expected + pos, n) == 0;
    pos += n;
  }
};

}  // namespace

int main() {
  const char* tier = std::getenv("VX_LONG");
  if (!tier || std::string(tier) != "1") return 77;
  std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  // The process id keeps simultaneous runs from sharing files.
  std::string oldPath = dir + "/vx_large_old." + std::to_string(getpid());
  std::string newPath = dir + "/vx_large_new." + std::to_string(getpid());
  Bytes a = vxcodec::test::wordy(1 << 20, 1), b = vxcodec::test::randomBytes(1 << 16, 2);
  Bytes a2 = a;
  for (size_t i = 0; i < a2.size(); i += 999) a2[i] ^= 0x40;
  // Cut to 32 bits this would be 300000000, which lies in a hole of zeros, so a truncated offset
  // would find none of the island's bytes.
  const uint64_t far = (uint64_t(1) << 32) + 300000000;  // past 4 GiB
  makeSparse(oldPath, {{0, a}, {uint64_t(1) << 31, b}, {far, a}, {kSize - b.size(), b}});
  // Behind 4 GiB: the island moved by 4097 bytes and edited, new bytes, the tail unchanged.
  makeSparse(newPath, {{0, a}, {uint64_t(1) << 31, b}, {far + 4097, a2}, {far - 70000, b}, {kSize - b.size(), b}});

  // Stays 1 unless the final check passes, so an exception also ends as a failure, after the files
  // are removed.
  int status = 1;
  try {
    BufferOut delta;
    {
      // The scope unmaps both files before decoding; the decoder then gets old content only
      // through FileOld.
      Mapped oldMap(oldPath), newMap(newPath);
      vxcodec::encodeDelta(oldMap.data, kSize, newMap.data, kSize, delta);
    }
    std::printf("delta of %zu bytes for %llu bytes\n", delta.bytes.size(), (unsigned long long)kSize);
    Mapped newMap(newPath);
    FileOld old(oldPath);
    BufferIn in(delta.bytes);
    Compare out;
    out.expected = newMap.data;
    vxcodec::decodeDelta(old, in, out);
    // The new file's islands total 2293760 bytes, so 4 MiB would hold them even uncompressed, but
    // not the holes between them.
    bool small = delta.bytes.size() < (size_t(4) << 20);
    std::printf("decoded %llu bytes, %s, delta %s\n", (unsigned long long)out.pos,
                out.same && out.pos == kSize ? "equal" : "DIFFERENT", small ? "small" : "TOO LARGE");
    // Equal bytes are not enough: the output must have the full length and the decoder must have
    // consumed the whole delta.
    status = out.same && out.pos == kSize && in.pos == delta.bytes.size() && small ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
  }
  unlink(oldPath.c_str());
  unlink(newPath.c_str());
  return status;
}
