// Where things lie in a PE file: the end of the image proper, behind which an update .exe carries
// its patch data, the certificate table that Authenticode signing appends behind that data, and
// what finding a resource and refreshing the checksum need.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "patchformat/byte_source.h"

namespace vxpack {

struct NotAPortableExecutable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PeSection {
  uint32_t address = 0;  // RVA
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;  // file offset of its raw data
};

struct PeLayout {
  uint16_t machine = 0;            // 0x14c for i386
  bool pe32Plus = false;           // 64-bit optional header
  uint64_t imageEnd = 0;           // first byte behind the headers and every section's raw data
  uint64_t certificateOffset = 0;  // 0 when the file is not signed
  uint64_t certificateSize = 0;
  uint64_t checksumOffset = 0;   // file offset of the optional header's checksum field
  uint32_t resourceAddress = 0;  // RVA of the resource directory; 0 when the image has none
  std::vector<PeSection> sections;
};

// Reads the headers; throws NotAPortableExecutable when the bytes are not a well-formed PE file.
PeLayout readPeLayout(vxcodec::ByteSource& file);

}  // namespace vxpack
