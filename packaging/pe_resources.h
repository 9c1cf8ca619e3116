// Finding one resource's bytes in a PE image through its resource directory, so that a fixed-size
// resource can be overwritten in place, and the PE checksum of an image changed that way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxpack {

// A resource type or name: a number, or (when `name` is not empty) a text of ASCII characters.
struct ResourceKey {
  uint16_t id = 0;
  std::string name;
};

struct ResourceSpan {
  uint64_t dataOffset = 0;   // file offset of the resource's bytes
  uint32_t size = 0;         // their count, as the data entry says
  uint64_t entryOffset = 0;  // file offset of the data entry (its size field is 4 bytes in)
};

// The resource of that type, name and language; nothing when the image has none. Throws
// NotAPortableExecutable (packaging/pe_layout.h) when the image is not a well-formed PE file or
// its resource directory points outside it.
std::optional<ResourceSpan> findResource(const std::vector<uint8_t>& image, const ResourceKey& type,
                                         const ResourceKey& name, uint16_t language);

// Rewrites the optional header's checksum field for the image as it now is, unless it is zero
// (the linker wrote none, and none is expected).
void refreshPeChecksum(std::vector<uint8_t>& image);

}  // namespace vxpack
