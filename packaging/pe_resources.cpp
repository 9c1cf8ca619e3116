#include "packaging/pe_resources.h"

#include "codec/little_endian.h"
#include "codec/memory_streams.h"
#include "packaging/pe_layout.h"

namespace vxpack {
namespace {

constexpr uint32_t kNameIsText = 0x80000000u, kEntryIsDirectory = 0x80000000u;

// The resource directory's offsets come from the file, so every field read is checked.
const uint8_t* FieldAt(const std::vector<uint8_t>& b, uint64_t at, uint64_t n) {
  if (at + n > b.size()) throw NotAPortableExecutable("the resource directory points past the end of the file");
  return b.data() + at;
}
uint32_t Le16(const std::vector<uint8_t>& b, uint64_t at) { return vxcodec::loadLe16(FieldAt(b, at, 2)); }
uint32_t Le32(const std::vector<uint8_t>& b, uint64_t at) { return vxcodec::loadLe32(FieldAt(b, at, 4)); }

PeLayout LayoutOf(const std::vector<uint8_t>& image) {
  vxcodec::MemoryView view(image.data(), image.size());
  return readPeLayout(view);
}

// The file offset of an address inside some section's raw data.
uint64_t FileOffset(const PeLayout& pe, uint32_t rva) {
  for (const PeSection& s : pe.sections)
    if (rva >= s.address && rva - s.address < s.rawSize) return uint64_t{s.rawOffset} + (rva - s.address);
  throw NotAPortableExecutable("a resource lies outside every section");
}

bool KeyMatches(const std::vector<uint8_t>& b, uint64_t rootAt, uint32_t nameField, const ResourceKey& key) {
  if (!(nameField & kNameIsText)) return key.name.empty() && nameField == key.id;
  if (key.name.empty()) return false;
  // A counted text of UTF-16 units, upper case as resource compilers store names.
  const uint64_t at = rootAt + (nameField & ~kNameIsText);
  if (Le16(b, at) != key.name.size()) return false;
  for (size_t i = 0; i < key.name.size(); ++i)
    if (Le16(b, at + 2 + 2 * i) != static_cast<unsigned char>(key.name[i])) return false;
  return true;
}

// The entry of the directory at `directoryAt` whose key matches; its offset field, or nothing.
std::optional<uint32_t> FindEntry(const std::vector<uint8_t>& b, uint64_t rootAt, uint64_t directoryAt,
                                  const ResourceKey& key) {
  const uint32_t count = Le16(b, directoryAt + 12) + Le16(b, directoryAt + 14);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = directoryAt + 16 + uint64_t{i} * 8;
    if (KeyMatches(b, rootAt, Le32(b, entry), key)) return Le32(b, entry + 4);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ResourceSpan> findResource(const std::vector<uint8_t>& image, const ResourceKey& type,
                                         const ResourceKey& name, uint16_t language) {
  const PeLayout pe = LayoutOf(image);
  if (pe.resourceAddress == 0) return std::nullopt;
  const uint64_t rootAt = FileOffset(pe, pe.resourceAddress);

  uint64_t directoryAt = rootAt;
  const ResourceKey languageKey{language, ""};
  for (const ResourceKey* key : {&type, &name, &languageKey}) {
    const std::optional<uint32_t> next = FindEntry(image, rootAt, directoryAt, *key);
    if (!next) return std::nullopt;
    const bool isDirectory = *next & kEntryIsDirectory;
    // Type and name lead to directories, the language to the data entry.
    if (isDirectory != (key != &languageKey)) throw NotAPortableExecutable("a malformed resource directory");
    directoryAt = rootAt + (*next & ~kEntryIsDirectory);
  }
  ResourceSpan span;
  span.entryOffset = directoryAt;
  span.size = Le32(image, directoryAt + 4);
  span.dataOffset = FileOffset(pe, Le32(image, directoryAt));
  if (span.dataOffset + span.size > image.size())
    throw NotAPortableExecutable("a resource ends past the end of the file");
  return span;
}

void refreshPeChecksum(std::vector<uint8_t>& image) {
  const uint64_t at = LayoutOf(image).checksumOffset;
  if (Le32(image, at) == 0) return;
  // The sum of the image's 16-bit words with carries folded back in, the checksum field counted
  // as zero, plus the file's length.
  uint64_t sum = 0;
  for (uint64_t i = 0; i < image.size(); i += 2) {
    if (i >= at && i < at + 4) continue;
    sum += image[i] | (i + 1 < image.size() ? image[i + 1] << 8 : 0);
    sum = (sum & 0xffff) + (sum >> 16);
  }
  sum = (sum & 0xffff) + (sum >> 16);
  const uint32_t checksum = static_cast<uint32_t>(sum + image.size());
  vxcodec::storeLe32(&image[at], checksum);
}

}  // namespace vxpack
