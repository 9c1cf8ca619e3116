#include "patchkit/file_bytes.h"

#include <fstream>

#include "patchkit/build_error.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vxbuild {

FileBytes::FileBytes(const std::filesystem::path& file, uint64_t size) : size_(size) {
  std::string changed = "'" + file.u8string() + "' changed while the patch was being built";
  if (size == 0) return;
#ifndef _WIN32
  int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw BuildError("cannot open '" + file.u8string() + "'");
  struct stat st;
  bool sameSize = fstat(fd, &st) == 0 && uint64_t(st.st_size) == size;
  void* p = sameSize ? mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (!sameSize) throw BuildError(changed);
  if (p == MAP_FAILED) throw BuildError("cannot map '" + file.u8string() + "' into memory");
  mapping_ = p;
  data_ = static_cast<const uint8_t*>(p);
#else
  std::ifstream in(file, std::ios::binary);
  read_.resize(size_t(size));
  in.read(reinterpret_cast<char*>(read_.data()), std::streamsize(size));
  if (!in || uint64_t(in.gcount()) != size || in.peek() != std::char_traits<char>::eof())
    throw BuildError(changed);
  data_ = read_.data();
#endif
}

FileBytes::~FileBytes() {
#ifndef _WIN32
  if (mapping_) munmap(mapping_, size_t(size_));
#endif
}

}  // namespace vxbuild
