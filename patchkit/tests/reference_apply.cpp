/*
 * Rebuilds in memory the tree a patch should give for one old release, and throws at the first
 * thing that does not fit. applyByHand takes the manifest's entries in order: expectState first
 * compares the old folder with the entry, then the entry becomes a folder, a copy of the old file
 * or a slice of a decoded delta. The order matters, because a delta may read files already placed
 * in the tree. The kept files are proven last, when the tree is complete. The old folder is only
 * read.
 */
#include "reference_apply.h"

#include <cstring>
#include <stdexcept>

#include "codec/content/content_delta.h"
#include "patchapply/scratch_files.h"
#include "patchformat/concat_source.h"
#include "patchkit/folder_access.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace vxtest {
namespace {

class StringSource : public vxcodec::ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override { std::memcpy(out, bytes_.data() + offset, n); }

 private:
  std::string bytes_;
};

class StringSink : public vxcodec::OutputStream {
 public:
  void write(const uint8_t* data, size_t n) override { bytes.append(reinterpret_cast<const char*>(data), n); }
  std::string bytes;
};

void expectState(const fs::path& oldFolder, const vxpatch::Entry& e, const vxpatch::OldState& s) {
  fs::path p = oldFolder / fs::u8path(e.path);
  vxpatch::NodeKind actual = fs::is_directory(p)      ? vxpatch::NodeKind::Directory
                             : fs::is_regular_file(p) ? vxpatch::NodeKind::File
                                                      : vxpatch::NodeKind::Absent;
  // Absence is checked as well: a path the manifest calls absent must not be a file or a folder
  // here.
  bool same = actual == s.kind;
  if (same && actual == vxpatch::NodeKind::File) {
    std::string content = readFile(p);
    // A kept file listed without its size is proven, size and all, by the listing hash.
    same = (!vxpatch::sizeListed(e) || content.size() == s.size) &&
           vxpatch::hashMatches(vxpatch::sha256(content.data(), content.size()), s.hash, s.hashBytes);
  }
  if (!same) throw std::runtime_error("the manifest misdescribes old '" + e.path + "'");
}

}  // namespace

Tree applyByHand(const vxpatch::PatchReader& reader, const fs::path& oldFolder, size_t release) {
  Tree tree;
  const vxpatch::Manifest& m = reader.manifest();
  // For each blob, the indices into m.entries of the files it makes, in the order they lie in its
  // output.
  std::vector<std::vector<size_t>> members = vxpatch::blobMembers(m);
  for (const vxpatch::Entry& e : m.entries) {
    const vxpatch::OldState& s = vxpatch::releaseState(e, release);
    expectState(oldFolder, e, s);
    if (e.newKind == vxpatch::NodeKind::Directory) tree[e.path] = folderNode();
    // An entry that is absent in the new release ends here, checked but given no place in the
    // tree.
    if (e.newKind != vxpatch::NodeKind::File) continue;
    if (!s.hasDelta) {
      tree[e.path] = readFile(oldFolder / fs::u8path(e.path));
      continue;
    }
    std::vector<std::unique_ptr<vxcodec::ByteSource>> parts;
    // A new source is a file made before this one, so it is in the tree already.
    for (const vxpatch::DeltaSource& src : s.sources)
      parts.push_back(std::make_unique<StringSource>(src.from == vxpatch::SourceFrom::New
                                                         ? tree.at(src.path).content
                                                         : readFile(oldFolder / fs::u8path(src.path))));
    // The delta sees its sources as one run of bytes in the listed order: with sources of 10 and
    // 20 bytes, offset 12 is byte 2 of the second.
    vxpatch::ConcatenatedSource old(std::move(parts));
    StringSink out;
    // Within the scratch the patch declares, as the applier allows no more.
    TempFolder scratchFolder("vxscratch");
    std::unique_ptr<vxapply::FileSystem> fs = vxbuild::openFolder(scratchFolder.path());
    vxapply::ScratchFiles scratch(
        *fs, [](size_t n) { return std::to_string(n); }, m.blobs[s.blob].scratch);
    vxcodec::decodeContentDelta(old, *reader.openBlob(s.blob), out, scratch);
    // The whole output is checked before a slice is taken. A blob with several members is decoded
    // again for each of them.
    if (vxpatch::sha256(out.bytes.data(), out.bytes.size()) != m.blobs[s.blob].outputHash)
      throw std::runtime_error("the delta for '" + e.path + "' does not give its files");
    // The blob holds its members' new files one after another.
    uint64_t at = 0;
    for (size_t k : members[s.blob]) {
      // Compares addresses, which works because `e` is a reference into m.entries and not a copy.
      // For members of 10, 20 and 30 bytes, the third starts at 30.
      if (&m.entries[k] == &e) break;
      at += m.entries[k].newSize;
    }
    std::string made = out.bytes.substr(at, e.newSize);
    // substr returns fewer bytes when the output ends early, so the size is checked before the
    // hash.
    if (made.size() != e.newSize ||
        !vxpatch::hashMatches(vxpatch::sha256(made.data(), made.size()), e.newHash, e.newHashBytes))
      throw std::runtime_error("the delta for '" + e.path + "' does not give the new file");
    tree[e.path] = made;
  }
  // Size and hash come from the bytes in the tree, not from the manifest, so the listing compared
  // below describes what was really found.
  auto asFound = [&](const vxpatch::Entry& e) {
    const std::string& content = tree.at(e.path).content;
    return vxpatch::ListedFile{content.size(), vxpatch::sha256(content.data(), content.size())};
  };
  if (vxpatch::keptListingOf(m, asFound) != m.keptListing)
    throw std::runtime_error("the kept files are not the ones the manifest lists");
  return tree;
}

}  // namespace vxtest
