/*
 * Walks a PE file's headers from the MZ header through the COFF and optional headers to the
 * section table, and works out where the image ends. Every read goes through ReadRange, which
 * turns an offset past the end of the file into NotAPortableExecutable. The image's end only
 * grows, first by the sections and then by a COFF symbol table, so the certificate table is
 * checked last, against the final value.
 */
#include "packaging/pe_layout.h"

#include <algorithm>
#include <vector>

#include "codec/little_endian.h"

namespace vxpack {
namespace {

// The offset is tested first so that the subtraction cannot wrap. A length of zero gives an empty
// vector without touching the source.
std::vector<uint8_t> ReadRange(vxcodec::ByteSource& file, uint64_t offset, uint64_t n) {
  if (offset > file.size() || n > file.size() - offset)
    throw NotAPortableExecutable("the PE headers point past the end of the file");
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  if (n) file.readAt(offset, bytes.data(), bytes.size());
  return bytes;
}

constexpr uint32_t kResourceDirectory = 2, kSecurityDirectory = 4;
constexpr uint32_t kChecksumAt = 64;  // in the optional header, PE32 and PE32+ alike

struct DataDirectory {
  uint32_t address = 0, size = 0;
};

// Data directory `index` of the optional header `opt`; zeros when the header has none.
DataDirectory Directory(const std::vector<uint8_t>& opt, uint32_t countAt, uint32_t index) {
  // The count takes 4 bytes and each directory 8: in PE32, index 4 lies at 92 + 4 + 32 = 128. The
  // caller must have checked that the count itself lies inside `opt`.
  const uint32_t at = countAt + 4 + index * 8;
  if (vxcodec::loadLe32(&opt[countAt]) <= index || opt.size() < at + 8) return {};
  return {vxcodec::loadLe32(&opt[at]), vxcodec::loadLe32(&opt[at + 4])};
}

}  // namespace

PeLayout readPeLayout(vxcodec::ByteSource& file) {
  const std::vector<uint8_t> dos = ReadRange(file, 0, 64);
  if (dos[0] != 'M' || dos[1] != 'Z') throw NotAPortableExecutable("no MZ header");
  const uint64_t peOffset = vxcodec::loadLe32(&dos[0x3c]);
  const std::vector<uint8_t> coff = ReadRange(file, peOffset, 24);
  if (coff[0] != 'P' || coff[1] != 'E' || coff[2] != 0 || coff[3] != 0) throw NotAPortableExecutable("no PE signature");

  PeLayout layout;
  layout.machine = static_cast<uint16_t>(vxcodec::loadLe16(&coff[4]));
  const uint32_t sectionCount = vxcodec::loadLe16(&coff[6]);
  const uint32_t optionalSize = vxcodec::loadLe16(&coff[20]);
  const std::vector<uint8_t> opt = ReadRange(file, peOffset + 24, optionalSize);
  if (optionalSize < 2) throw NotAPortableExecutable("no optional header");
  const uint32_t magic = vxcodec::loadLe16(&opt[0]);
  if (magic != 0x10b && magic != 0x20b) throw NotAPortableExecutable("unknown optional header");
  layout.pe32Plus = magic == 0x20b;
  const uint32_t countAt = layout.pe32Plus ? 108 : 92;
  // At least 96 bytes from here on, which also covers the header size read at 60 and the checksum
  // field at 64 to 67.
  if (optionalSize < countAt + 4) throw NotAPortableExecutable("optional header too short");
  const uint64_t sizeOfHeaders = vxcodec::loadLe32(&opt[60]);
  layout.checksumOffset = peOffset + 24 + kChecksumAt;
  layout.resourceAddress = Directory(opt, countAt, kResourceDirectory).address;
  // For this one directory the address is a file offset, not an RVA.
  const DataDirectory security = Directory(opt, countAt, kSecurityDirectory);
  layout.certificateOffset = security.address;
  layout.certificateSize = security.size;

  const uint64_t tableAt = peOffset + 24 + optionalSize;
  const std::vector<uint8_t> sections = ReadRange(file, tableAt, uint64_t{sectionCount} * 40);
  layout.imageEnd = std::max(sizeOfHeaders, tableAt + uint64_t{sectionCount} * 40);
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint8_t* s = &sections[size_t{i} * 40];
    const PeSection section{vxcodec::loadLe32(s + 12), vxcodec::loadLe32(s + 16), vxcodec::loadLe32(s + 20)};
    // A section without raw data takes no room in the file, so its offset must not move the
    // image's end.
    if (section.rawSize) layout.imageEnd = std::max(layout.imageEnd, uint64_t{section.rawOffset} + section.rawSize);
    layout.sections.push_back(section);
  }
  if (layout.imageEnd > file.size()) throw NotAPortableExecutable("a section ends past the end of the file");
  // A COFF symbol table (and the string table behind it) belongs to the image too: linkers and
  // strip(1) may leave one behind the sections.
  const uint64_t symbolsAt = vxcodec::loadLe32(&coff[12]), symbolCount = vxcodec::loadLe32(&coff[16]);
  if (symbolsAt && symbolCount) {
    // A symbol record has 18 bytes: 10 symbols at 4096 put the string table at 4276. Its leading
    // size field counts its own 4 bytes, hence the minimum of 4 below when it holds less.
    const uint64_t stringsAt = symbolsAt + symbolCount * 18;
    const std::vector<uint8_t> stringsSize = ReadRange(file, stringsAt, 4);
    layout.imageEnd =
        std::max(layout.imageEnd, stringsAt + std::max<uint64_t>(4, vxcodec::loadLe32(stringsSize.data())));
    if (layout.imageEnd > file.size()) throw NotAPortableExecutable("the symbol table ends past the end of the file");
  }
  // An offset of 0 means no signature. The order of the tests keeps the last subtraction from
  // wrapping.
  if (layout.certificateOffset &&
      (layout.certificateOffset < layout.imageEnd || layout.certificateOffset > file.size() ||
       layout.certificateSize > file.size() - layout.certificateOffset))
    throw NotAPortableExecutable("the certificate table lies outside the data behind the image");
  return layout;
}

}  // namespace vxpack
