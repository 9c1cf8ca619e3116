/*
 * Maps a file read-only for as long as a FileBytes object lives, through Win32 or POSIX calls. The
 * constructor gives the expected size to mapFile, which compares it with the size of the opened
 * file and throws BuildError when they differ; the destructor removes the mapping.
 */
#include "patchkit/file_bytes.h"

#include "patchkit/build_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vxbuild {
namespace {

std::string changed(const std::filesystem::path& file) {
  return "'" + file.u8string() + "' changed while the patch was being built";
}

std::string cannotMap(const std::filesystem::path& file) { return "cannot map '" + file.u8string() + "' into memory"; }

#ifdef _WIN32
const uint8_t* mapFile(const std::filesystem::path& file, uint64_t size) {
  // Sharing for reading only makes the open fail while another process has the file open for
  // writing.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw BuildError("cannot open '" + file.u8string() + "'");
  LARGE_INTEGER actual;
  bool sameSize = GetFileSizeEx(handle, &actual) && uint64_t(actual.QuadPart) == size;
  HANDLE mapping = sameSize ? CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
  CloseHandle(handle);
  if (!sameSize) throw BuildError(changed(file));
  // A 32-bit builder runs out of address space here first, long before memory.
  void* view = (mapping && size_t(size) == size) ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size_t(size)) : nullptr;
  if (mapping) CloseHandle(mapping);  // the view keeps the mapping alive
  if (!view) throw BuildError(cannotMap(file));
  return static_cast<const uint8_t*>(view);
}
#else
const uint8_t* mapFile(const std::filesystem::path& file, uint64_t size) {
  int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw BuildError("cannot open '" + file.u8string() + "'");
  struct stat st;
  bool sameSize = fstat(fd, &st) == 0 && uint64_t(st.st_size) == size;
  void* p = sameSize ? mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  ::close(fd);
  // p is MAP_FAILED for a wrong size too, so this test must come first for the message to name the
  // right cause.
  if (!sameSize) throw BuildError(changed(file));
  if (p == MAP_FAILED) throw BuildError(cannotMap(file));
  return static_cast<const uint8_t*>(p);
}
#endif

}  // namespace

FileBytes::FileBytes(const std::filesystem::path& file, uint64_t size) : size_(size) {
  // Neither system maps zero bytes, so an empty file is not opened at all: data() stays null and
  // the destructor has nothing to unmap.
  if (size != 0) data_ = mapFile(file, size);
}

FileBytes::~FileBytes() {
  if (!data_) return;
#ifdef _WIN32
  UnmapViewOfFile(data_);
#else
  // Needs the same length that mmap was given, which size_ still holds.
  munmap(const_cast<uint8_t*>(data_), size_t(size_));
#endif
}

}  // namespace vxbuild
