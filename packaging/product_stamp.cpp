/*
 * Writes a product's values into a launcher image held in memory. Resources are overwritten where
 * they lie and the image keeps its length, so the offsets that findResource returns stay valid
 * throughout. The product block goes in first, then the icon if there is one, and the PE checksum
 * last, because it covers the bytes of both. An icon that is refused throws after the block has
 * been written, so the caller's image is then already changed.
 */
#include "packaging/product_stamp.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "codec/little_endian.h"
#include "packaging/pe_resources.h"
#include "resources/product_block.h"

namespace vxpack {
namespace {

constexpr uint16_t kEnglishUs = 1033;
constexpr uint16_t kRtIcon = 3, kRtRcdata = 10, kRtGroupIcon = 14;
constexpr size_t kIconEntryHead = 12;  // width to size in bytes: alike in .ico files and resources

// Checked as vector::at checks, by its last byte.
uint8_t* FieldAt(std::vector<uint8_t>& b, size_t at, size_t n) { return &b.at(at + n - 1) - (n - 1); }

std::vector<uint8_t> ReadIcon(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ProductError(path.u8string() + ": the icon cannot be read");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ProductError(path.u8string() + ": the icon cannot be read");
  return bytes;
}

// All checks on the file and the launcher come before the first write, so a refused icon leaves
// the launcher's icon as it was.
void StampIcon(std::vector<uint8_t>& launcher, const std::filesystem::path& path) {
  const std::string name = path.u8string();
  std::vector<uint8_t> ico = ReadIcon(path);
  // 22 bytes are the 6-byte header and one 16-byte entry, which hold every fixed field read below.
  if (ico.size() < 22 || vxcodec::loadLe16(FieldAt(ico, 0, 2)) != 0 || vxcodec::loadLe16(FieldAt(ico, 2, 2)) != 1)
    throw ProductError(name + ": not an .ico file");
  if (vxcodec::loadLe16(FieldAt(ico, 4, 2)) != 1 || ico[6] != 32 || ico[7] != 32)
    throw ProductError(name + ": the launcher's icon is one 32 x 32 image; this file must hold just that");
  const uint32_t size = vxcodec::loadLe32(FieldAt(ico, 14, 4)), offset = vxcodec::loadLe32(FieldAt(ico, 18, 4));
  if (offset > ico.size() || size > ico.size() - offset)
    throw ProductError(name + ": the image lies past the end of the file");

  const std::optional<ResourceSpan> group = findResource(launcher, {kRtGroupIcon, ""}, {0, "APPICON"}, kEnglishUs);
  // A group entry has 14 bytes, not 16: it ends in a 2-byte icon id where an .ico entry has a
  // 4-byte file offset.
  if (!group || group->size < 6 + 14 || vxcodec::loadLe16(FieldAt(launcher, group->dataOffset + 4, 2)) != 1)
    throw std::runtime_error("the launcher has no icon group APPICON with one icon");
  const uint64_t entry = group->dataOffset + 6;
  const uint16_t iconId = vxcodec::loadLe16(FieldAt(launcher, entry + kIconEntryHead, 2));
  const std::optional<ResourceSpan> icon = findResource(launcher, {kRtIcon, ""}, {iconId, ""}, kEnglishUs);
  if (!icon) throw std::runtime_error("the launcher's icon group names no icon of its own");
  if (size > icon->size)
    throw ProductError(name + ": the image has " + std::to_string(size) + " bytes; the launcher's icon holds " +
                       std::to_string(icon->size) +
                       " (a 32 x 32 image in 16 colours), and larger ones do not fit in place");

  // Clears the whole slot, so that a shorter image leaves no tail of the old one: 600 bytes in a
  // slot of 744 are followed by 144 zeros.
  std::fill_n(launcher.begin() + icon->dataOffset, icon->size, 0);
  std::copy_n(ico.begin() + offset, size, launcher.begin() + icon->dataOffset);
  // The data entry now gives the new size, so stamping the same image again finds only that much
  // room.
  vxcodec::storeLe32(FieldAt(launcher, icon->entryOffset + 4, 4), size);
  // Copies width to size and stops before the id, which must go on naming the launcher's own icon.
  std::copy_n(ico.begin() + 6, kIconEntryHead, launcher.begin() + entry);
}

}  // namespace

std::vector<uint8_t> encodeProductBlock(const Product& product) {
  std::vector<uint8_t> block(PRODUCT_BLOCK_TEXTS_OFFSET);
  std::memcpy(block.data(), PRODUCT_BLOCK_MAGIC, PRODUCT_BLOCK_MAGIC_SIZE);
  // IEEE 754 in the byte order of the launcher's x86.
  uint64_t bits;
  std::memcpy(&bits, &product.versionNumber, sizeof bits);
  vxcodec::storeLe64(&block[PRODUCT_BLOCK_MAGIC_SIZE], bits);
  std::vector<std::string> texts = {product.title, product.company, product.ftp, product.exe};
  texts.insert(texts.end(), product.warningFiles.begin(), product.warningFiles.end());
  texts.insert(texts.end(), product.notes.begin(), product.notes.end());
  // parseProduct pads both lists to their full length; a Product filled in otherwise must do the
  // same.
  if (texts.size() != PRODUCT_BLOCK_TEXT_COUNT) throw std::logic_error("a product with the wrong number of texts");
  // Texts are told apart by position alone, each ended by a zero byte, so an empty one still takes
  // its byte: `ab`, nothing and `c` become 61 62 00 00 63 00. Product files cannot bring in a zero
  // byte, as control characters are refused there.
  for (const std::string& text : texts) {
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  // The limits of product files keep every product far below the capacity.
  if (block.size() > PRODUCT_BLOCK_CAPACITY) throw std::logic_error("a product larger than its block");
  block.resize(PRODUCT_BLOCK_CAPACITY);
  return block;
}

void stampProduct(std::vector<uint8_t>& launcher, const Product& product) {
  const std::optional<ResourceSpan> slot = findResource(launcher, {kRtRcdata, ""}, {0, PRODUCT_BLOCK_NAME}, kEnglishUs);
  // The size must match exactly, because the block is copied over the slot in full.
  if (!slot || slot->size != PRODUCT_BLOCK_CAPACITY)
    throw std::runtime_error("the launcher has no reserved product block: build it from this version's sources");
  const std::vector<uint8_t> block = encodeProductBlock(product);
  std::copy(block.begin(), block.end(), launcher.begin() + slot->dataOffset);
  if (!product.icon.empty()) StampIcon(launcher, product.icon);
  refreshPeChecksum(launcher);
}

}  // namespace vxpack
