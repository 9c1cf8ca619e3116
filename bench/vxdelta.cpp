// A single-file front end to the delta codec, for the benchmark: the content delta (which sees
// through deflate streams inside files, else holds the plain delta), without the patch container.
// encode-plain makes the plain delta alone, what a transformed file's apply time is weighed against.
// Usage: vxdelta encode|encode-plain OLD NEW DELTA | vxdelta decode OLD DELTA NEW
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "codec/content/content_delta.h"
#include "codec/content/tests/temp_scratch.h"

namespace {

struct MappedFile {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  explicit MappedFile(const char* path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) throw std::runtime_error(std::string("cannot open ") + path);
    struct stat st {};
    fstat(fd, &st);
    size = static_cast<uint64_t>(st.st_size);
    if (size) {
      void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) throw std::runtime_error(std::string("cannot map ") + path);
      data = static_cast<const uint8_t*>(p);
    }
    close(fd);
  }
  ~MappedFile() {
    if (data) munmap(const_cast<uint8_t*>(data), size);
  }
};

struct FileOut : vxcodec::OutputStream {
  FILE* f;
  explicit FileOut(const char* path) : f(std::fopen(path, "wb")) {
    if (!f) throw std::runtime_error(std::string("cannot create ") + path);
  }
  ~FileOut() override { std::fclose(f); }
  void write(const uint8_t* p, size_t n) override {
    if (std::fwrite(p, 1, n, f) != n) throw std::runtime_error("write failed");
  }
};

struct FileIn : vxcodec::InputStream {
  FILE* f;
  explicit FileIn(const char* path) : f(std::fopen(path, "rb")) {
    if (!f) throw std::runtime_error(std::string("cannot open ") + path);
  }
  ~FileIn() override { std::fclose(f); }
  size_t read(uint8_t* out, size_t n) override { return std::fread(out, 1, n, f); }
};

// The decoder reads the old file by seeks, as the engine does.
struct FileOld : vxcodec::ByteSource {
  int fd;
  uint64_t length;
  explicit FileOld(const char* path) : fd(open(path, O_RDONLY)) {
    if (fd < 0) throw std::runtime_error(std::string("cannot open ") + path);
    struct stat st {};
    fstat(fd, &st);
    length = static_cast<uint64_t>(st.st_size);
  }
  ~FileOld() override { close(fd); }
  uint64_t size() const override { return length; }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override {
    while (n) {
      ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
      if (got <= 0) throw std::runtime_error("read failed");
      out += got, n -= static_cast<size_t>(got), offset += static_cast<uint64_t>(got);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    bool plain = argc == 5 && !std::strcmp(argv[1], "encode-plain");
    if (plain || (argc == 5 && !std::strcmp(argv[1], "encode"))) {
      MappedFile oldFile(argv[2]), newFile(argv[3]);
      FileOut out(argv[4]);
      if (plain)
        vxcodec::encodeDelta(oldFile.data, oldFile.size, newFile.data, newFile.size, out);
      else
        vxcodec::encodeContentDelta(oldFile.data, oldFile.size, newFile.data, newFile.size, out);
      return 0;
    }
    if (argc == 5 && !std::strcmp(argv[1], "decode")) {
      FileOld old(argv[2]);
      FileIn delta(argv[3]);
      FileOut out(argv[4]);
      vxcodec::test::TempScratch scratch;
      vxcodec::decodeContentDelta(old, delta, out, scratch);
      return 0;
    }
    std::fprintf(stderr, "usage: vxdelta encode|encode-plain OLD NEW DELTA | vxdelta decode OLD DELTA NEW\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vxdelta: %s\n", e.what());
    return 1;
  }
}
