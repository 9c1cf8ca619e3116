// The container end to end with hand-made manifests and opaque blobs: what is written reads back,
// and every damaged, cut or hostile variant is refused with the right code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <fstream>
#include <iterator>
#include <sstream>

#include "codec/little_endian.h"
#include "patchformat/container_layout.h"
#include "patchformat/manifest_codec.h"
#include "patchformat/patch_reader.h"
#include "patchformat/patch_writer.h"
#include "patchformat/tests/sealed_patch.h"

namespace vxpatch {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
Hash256 hashOf(const std::string& s) { return sha256(s.data(), s.size()); }

OldState fileState(const std::string& content) {
  OldState s;
  s.kind = NodeKind::File;
  s.size = content.size();
  s.hash = hashOf(content);
  return s;
}
OldState withDelta(OldState s, uint32_t blob, std::vector<DeltaSource> sources) {
  s.hasDelta = true;
  s.blob = blob;
  s.sources = std::move(sources);
  return s;
}
OldState kindState(NodeKind kind) {
  OldState s;
  s.kind = kind;
  return s;
}
// Told apart by the first `bytes` bytes of its hash only.
template <typename T>
T shortened(T known, uint8_t bytes) {
  known.hashBytes = bytes;
  std::fill(known.hash.bytes.begin() + bytes, known.hash.bytes.end(), uint8_t(0));
  return known;
}
DeltaSource source(const std::string& path, const std::string& content) {
  return {path, content.size(), hashOf(content)};
}
DeltaSource newSource(const std::string& path, const std::string& content) {
  return {path, content.size(), hashOf(content), SourceFrom::New};
}
Entry entry(const std::string& path, NodeKind kind, const std::string& content, std::vector<OldState> states,
            std::vector<uint32_t> releases) {
  Entry e;
  e.path = path;
  e.newKind = kind;
  if (kind == NodeKind::File) {
    e.newSize = content.size();
    e.newHash = hashOf(content);
  }
  e.oldStates = std::move(states);
  e.releaseStates = std::move(releases);
  return e;
}

// The sources of blob 0, which makes two files.
std::vector<DeltaSource> groupSources() { return {source("data/a.bin", "a1"), source("zz.bin", "z1")}; }

// Two old releases and every kind of change; blob contents are opaque to the container.
struct Sample {
  Manifest manifest;
  std::vector<Bytes> blobs;
};

Sample sample() {
  Sample s;
  s.blobs = {bytesOf("delta a1->a2"), bytesOf("delta old.bin->moved"), bytesOf("readme whole"),
             bytesOf("readme r1->r2, a longer blob so that it spans more than a few bytes")};
  Manifest& m = s.manifest;
  m.oldReleases = {"1.0", "1.1"};
  m.newRelease = "2.0";
  // Scratch of one byte's varint each, so the manifest's layout stays simple to count in.
  for (const Bytes& b : s.blobs)
    m.blobs.push_back({0, b.size(), sha256(b.data(), b.size()), hashOf("made"), 40 * m.blobs.size()});
  m.entries = {
      entry("data", NodeKind::Directory, "", {kindState(NodeKind::Directory)}, {0, 0}),
      entry("data/a.bin", NodeKind::File, "a2", {withDelta(fileState("a1"), 0, groupSources()), fileState("a2")},
            {0, 1}),
      entry("data/moved.bin", NodeKind::File, "moved",
            {withDelta(kindState(NodeKind::Absent), 1, {shortened(source("old.bin", "o"), 12)})}, {0, 0}),
      entry("gone", NodeKind::Absent, "", {kindState(NodeKind::Directory), kindState(NodeKind::Absent)}, {0, 1}),
      entry("old.bin", NodeKind::Absent, "", {shortened(fileState("o"), 12)}, {0, 0}),
      entry("readme.txt", NodeKind::File, "r2",
            {withDelta(kindState(NodeKind::Absent), 2, {}),
             withDelta(shortened(fileState("r1"), 8), 3,
                       {shortened(source("readme.txt", "r1"), 8), shortened(source("old.bin", "o"), 12),
                        newSource("data/moved.bin", "moved")})},
            {0, 1}),
      // Made by blob 0 too, after data/a.bin: one delta for both.
      entry("zz.bin", NodeKind::File, "z2", {withDelta(fileState("z1"), 0, groupSources()), fileState("z2")}, {0, 1}),
      // Kept in both releases: told apart by a few bytes, proven with the other kept files.
      entry("zzz.txt", NodeKind::File, "kept", {shortened(fileState("kept"), kMinKeptHashBytes)}, {0, 0}),
  };
  KeptListing kept;
  kept.add("zzz.txt", 4, hashOf("kept"));
  m.keptListing = kept.finish();
  Entry& z = m.entries[7];
  z.newHashBytes = kMinKeptHashBytes;
  z.newHash = z.oldStates[0].hash;
  z.newSize = z.oldStates[0].size = 0;  // listed without its size: the listing proves it
  // A made file's hash need only tell it apart: its blob's output hash proves it.
  // A file made alone has the blob's output hash.
  Entry& a = m.entries[1];
  a.newHashBytes = 8;
  std::fill(a.newHash.bytes.begin() + 8, a.newHash.bytes.end(), uint8_t(0));
  a.oldStates[1].hashBytes = 8;
  a.oldStates[1].hash = a.newHash;
  for (uint32_t b : {1, 2, 3}) m.blobs[b].outputHash = m.entries[b == 1 ? 2 : 5].newHash;
  return s;
}

Bytes write(const Sample& s) {
  std::ostringstream out;
  writePatch(
      s.manifest, [&](uint32_t i, vxcodec::OutputStream& o) { o.write(s.blobs[i].data(), s.blobs[i].size()); }, out);
  std::string str = out.str();
  return Bytes(str.begin(), str.end());
}

Bytes seal(const Bytes& manifest, const Bytes& blobArea, std::optional<uint64_t> rawSize = {}) {
  return testing::sealPatch(manifest, blobArea, rawSize);
}

Bytes sealSample(const Sample& s) {
  Bytes area;
  for (const Bytes& b : s.blobs) area.insert(area.end(), b.begin(), b.end());
  return seal(encodeManifest(s.manifest), area);
}

// Opens and fully verifies; returns the error code, or nothing when the patch is accepted.
std::optional<PatchErrorCode> check(const Bytes& patch, uint64_t offset = 0) {
  MemoryByteSource src(patch);
  try {
    PatchReader reader(src, offset);
    reader.verifyAll();
    return std::nullopt;
  } catch (const PatchError& e) {
    return e.code();
  }
}

std::string errorText(const Bytes& patch) {
  MemoryByteSource src(patch);
  try {
    PatchReader reader(src);
    reader.verifyAll();
  } catch (const PatchError& e) {
    return e.what();
  }
  return "";
}

Bytes readBlob(const PatchReader& reader, uint32_t i) {
  auto in = reader.openBlob(i);
  Bytes out;
  uint8_t buf[7];  // small reads on purpose
  while (size_t n = in->read(buf, sizeof buf)) out.insert(out.end(), buf, buf + n);
  return out;
}

Bytes golden(const char* name) {
  std::ifstream file(std::string(VX_GOLDEN_DIR "/") + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A format-6 patch as this writer made it, pinned: it reads to the sample's manifest and blobs,
// whatever later writers (and the codec's compression of the manifest) make of the same sample.
TEST(Container, PinnedFormat6PatchStillReads) {
  Bytes patch = golden("format6-sample.vxp");
  ASSERT_EQ(patch.size(), 758u);
  MemoryByteSource src(patch);
  PatchReader reader(src);
  reader.verifyAll();
  Sample s = sample();
  const Manifest& m = reader.manifest();
  EXPECT_EQ(reader.formatVersion(), 6u);
  EXPECT_EQ(m.keptListing, s.manifest.keptListing);
  ASSERT_EQ(m.blobs.size(), s.blobs.size());
  for (uint32_t i = 0; i < m.blobs.size(); ++i) {
    EXPECT_EQ(readBlob(reader, i), s.blobs[i]);
    EXPECT_EQ(m.blobs[i].scratch, s.manifest.blobs[i].scratch);
    EXPECT_EQ(m.blobs[i].outputHash, s.manifest.blobs[i].outputHash);
  }
  ASSERT_EQ(m.entries.size(), s.manifest.entries.size());
  for (size_t i = 0; i < m.entries.size(); ++i) {
    EXPECT_EQ(m.entries[i].path, s.manifest.entries[i].path);
    EXPECT_EQ(m.entries[i].newHash, s.manifest.entries[i].newHash);
    EXPECT_EQ(m.entries[i].newHashBytes, s.manifest.entries[i].newHashBytes);
    EXPECT_EQ(m.entries[i].newSize, s.manifest.entries[i].newSize);
    EXPECT_EQ(m.entries[i].releaseStates, s.manifest.entries[i].releaseStates);
  }
}

TEST(Container, RoundTripsManifestAndBlobs) {
  Sample s = sample();
  Bytes patch = write(s);
  MemoryByteSource src(patch);
  PatchReader reader(src);
  EXPECT_EQ(reader.formatVersion(), 6u);
  EXPECT_EQ(reader.totalLength(), patch.size());
  const Manifest& m = reader.manifest();
  EXPECT_EQ(m.keptListing, s.manifest.keptListing);
  EXPECT_EQ(m.oldReleases, s.manifest.oldReleases);
  EXPECT_EQ(m.newRelease, "2.0");
  ASSERT_EQ(m.entries.size(), s.manifest.entries.size());
  for (size_t i = 0; i < m.entries.size(); ++i) {
    const Entry &got = m.entries[i], &want = s.manifest.entries[i];
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.newKind, want.newKind);
    EXPECT_EQ(got.newHash, want.newHash);
    EXPECT_EQ(got.newHashBytes, want.newHashBytes);
    EXPECT_EQ(got.releaseStates, want.releaseStates);
    ASSERT_EQ(got.oldStates.size(), want.oldStates.size());
    for (size_t k = 0; k < got.oldStates.size(); ++k) {
      EXPECT_EQ(got.oldStates[k].hash, want.oldStates[k].hash);
      EXPECT_EQ(got.oldStates[k].size, want.oldStates[k].size);
      EXPECT_EQ(got.oldStates[k].hashBytes, want.oldStates[k].hashBytes);
      EXPECT_EQ(got.oldStates[k].blob, want.oldStates[k].blob);
      ASSERT_EQ(got.oldStates[k].sources.size(), want.oldStates[k].sources.size());
      for (size_t j = 0; j < got.oldStates[k].sources.size(); ++j) {
        EXPECT_EQ(got.oldStates[k].sources[j].path, want.oldStates[k].sources[j].path);
        EXPECT_EQ(got.oldStates[k].sources[j].size, want.oldStates[k].sources[j].size);
        EXPECT_EQ(got.oldStates[k].sources[j].from, want.oldStates[k].sources[j].from);
        EXPECT_EQ(got.oldStates[k].sources[j].hash, want.oldStates[k].sources[j].hash);
        EXPECT_EQ(got.oldStates[k].sources[j].hashBytes, want.oldStates[k].sources[j].hashBytes);
      }
    }
  }
  EXPECT_EQ(changeFrom(m.entries[1], releaseState(m.entries[1], 0)), Change::Patch);
  EXPECT_EQ(changeFrom(m.entries[1], releaseState(m.entries[1], 1)), Change::Keep);
  EXPECT_EQ(changeFrom(m.entries[3], releaseState(m.entries[3], 0)), Change::RemoveDir);
  EXPECT_EQ(changeFrom(m.entries[4], releaseState(m.entries[4], 0)), Change::Remove);
  EXPECT_EQ(changeFrom(m.entries[5], releaseState(m.entries[5], 0)), Change::Add);
  EXPECT_EQ(blobMembers(m)[0], (std::vector<size_t>{1, 6}));
  EXPECT_TRUE(isKeptFile(m.entries[7]));
  EXPECT_FALSE(isKeptFile(m.entries[1]));

  uint64_t last = 0;
  reader.verifyAll([&](uint64_t done, uint64_t total) {
    EXPECT_GE(done, last);
    EXPECT_EQ(total, patch.size());
    last = done;
  });
  EXPECT_EQ(last, patch.size());
  for (uint32_t i = 0; i < s.blobs.size(); ++i) {
    EXPECT_EQ(readBlob(reader, i), s.blobs[i]);
    EXPECT_EQ(m.blobs[i].scratch, s.manifest.blobs[i].scratch);
    EXPECT_EQ(m.blobs[i].outputHash, s.manifest.blobs[i].outputHash);
  }
}

TEST(Container, SameInputsGiveSameBytes) { EXPECT_EQ(write(sample()), write(sample())); }

// The files of one blob are decoded together: they read one list of sources, written once.
TEST(Container, FilesOfOneBlobReadOneListOfSources) {
  Sample s = sample();
  Bytes once = encodeManifest(s.manifest);
  s.manifest.entries[6].oldStates[0].sources.pop_back();
  EXPECT_EQ(encodeManifest(s.manifest), once);
  EXPECT_THROW(write(s), PatchError);
}

// Behind an executable image and followed by a signature: found at its offset, the tail ignored.
TEST(Container, ReadsAtAnOffsetWithBytesBehind) {
  Bytes patch = write(sample());
  // Filled in place: GCC 12's -Warray-bounds misreads inserts into a 1000-byte vector on i686.
  Bytes exe(1000 + patch.size() + 333, 0x30);
  std::fill(exe.begin(), exe.begin() + 1000, 0x90);
  std::copy(patch.begin(), patch.end(), exe.begin() + 1000);
  EXPECT_EQ(check(exe, 1000), std::nullopt);
  EXPECT_EQ(check(exe, 999), PatchErrorCode::NotAPatch);
}

TEST(Container, WriterRefusesBlobsThatDoNotMatchTheManifest) {
  Sample s = sample();
  s.blobs[2].back() ^= 1;
  EXPECT_THROW(write(s), std::logic_error);
  s = sample();
  s.blobs[1].push_back(0);
  EXPECT_THROW(write(s), std::logic_error);
}

// Older formats are not read (none was ever shipped); the message says what to do. The pinned
// format-5 and format-4 samples are real ones, the older's manifest in delta format 2.
TEST(Container, OlderFormatVersionIsRefusedWithAdvice) {
  Bytes patch = write(sample());
  vxcodec::storeLe32(&patch[layout::kVersionAt], layout::kFormatVersion - 1);
  const std::pair<Bytes, int> olds[] = {
      {patch, 5}, {golden("format5-sample.vxp"), 5}, {golden("format4-sample.vxp"), 4}};
  for (const auto& [old, version] : olds) {
    ASSERT_FALSE(old.empty());
    EXPECT_EQ(check(old), PatchErrorCode::Version);
    const std::string advice =
        "format version " + std::to_string(version) + " is older than this reader's (6); build the patch again";
    EXPECT_NE(errorText(old).find(advice), std::string::npos) << errorText(old);
  }
}

// A kept file that no delta reads is listed without its size, which the listing hash proves with
// its content; the writer refuses one that holds a size, as the reader would see none.
TEST(Container, KeptFilesAreListedWithoutTheirSize) {
  Sample s = sample();
  Entry& kept = s.manifest.entries[7];
  ASSERT_TRUE(isKeptFile(kept));
  ASSERT_FALSE(sizeListed(kept));
  kept.newSize = kept.oldStates[0].size = 4;
  EXPECT_THROW(write(s), PatchError);
}

// A short hash is written as its first bytes only: one that holds more is a builder's mistake,
// refused rather than silently cut.
TEST(Container, WriterRefusesShortHashesWithBytesPastTheirLength) {
  Sample s = sample();
  s.manifest.entries[5].oldStates[1].hash = hashOf("r1");
  EXPECT_THROW(write(s), PatchError);
  s = sample();
  s.manifest.entries[5].oldStates[1].sources[0].hash = hashOf("r1");
  EXPECT_THROW(write(s), PatchError);
}

// Every single byte, flipped, is caught, and by the check that guards its part.
TEST(Container, EveryFlippedByteIsDetected) {
  Bytes good = write(sample());
  MemoryByteSource src(good);
  PatchReader reader(src);
  uint64_t blobsBegin = reader.manifest().blobs.front().offset;
  for (size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    bad[i] ^= 0x01;
    PatchErrorCode want = PatchErrorCode::Corrupt;
    if (i < 8)
      want = PatchErrorCode::NotAPatch;
    else if (i >= layout::kVersionAt && i < layout::kVersionAt + 4)
      want = PatchErrorCode::Version;
    EXPECT_EQ(check(bad), want) << "byte " << i << " of " << good.size() << " (blobs at " << blobsBegin << ")";
  }
}

// Cut anywhere, at every part boundary in particular, the patch is reported truncated.
TEST(Container, EveryCutIsDetected) {
  Bytes good = write(sample());
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(check(Bytes(good.begin(), good.begin() + n)), PatchErrorCode::Truncated) << "cut at " << n;
}

TEST(Container, HeaderSizesThatWouldOverflowAreRefused) {
  using namespace layout;
  Bytes good = write(sample());
  struct Case {
    size_t field;
    uint64_t value;
    PatchErrorCode want;
  } cases[] = {
      {kTotalLengthAt, UINT64_MAX, PatchErrorCode::Truncated},
      {kTotalLengthAt, 10, PatchErrorCode::Malformed},
      {kManifestSizeAt, UINT64_MAX, PatchErrorCode::Malformed},
      {kManifestSizeAt, UINT64_MAX - kHeaderSize + 1, PatchErrorCode::Malformed},
      {kManifestSizeAt, kMaxManifestSize + 1, PatchErrorCode::Malformed},
      {kManifestRawSizeAt, UINT64_MAX, PatchErrorCode::Malformed},
      {kManifestRawSizeAt, kMaxManifestSize + 1, PatchErrorCode::Malformed},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    vxcodec::storeLe64(&bad[c.field], c.value);
    Hash256 hh = sha256(bad.data(), kHeaderHashAt);  // re-sealed: only the sizes are wrong
    std::memcpy(&bad[kHeaderHashAt], hh.bytes.data(), 32);
    EXPECT_EQ(check(bad), c.want) << "field " << c.field << " = " << c.value;
  }
}

// Validly sealed, but the manifest breaks a rule: refused before any blob is read.
TEST(Container, HostileManifestsAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(Sample&);
    PatchErrorCode want;
  } cases[] = {
      {"escaping path", [](Sample& s) { s.manifest.entries[3].path = "../gone"; }, PatchErrorCode::UnsafePath},
      {"absolute path", [](Sample& s) { s.manifest.entries[3].path = "/gone"; }, PatchErrorCode::UnsafePath},
      {"drive letter", [](Sample& s) { s.manifest.entries[3].path = "c:gone"; }, PatchErrorCode::UnsafePath},
      {"device name", [](Sample& s) { s.manifest.entries[3].path = "nul.bin"; }, PatchErrorCode::UnsafePath},
      {"case twins", [](Sample& s) { s.manifest.entries[3].path = "DATA"; }, PatchErrorCode::UnsafePath},
      {"the updater's work folder",
       [](Sample& s) {
         s.manifest.entries.insert(s.manifest.entries.begin(), entry(".VxUpdate-Work", NodeKind::Directory, "",
                                                                     {kindState(NodeKind::Directory)}, {0, 0}));
       },
       PatchErrorCode::UnsafePath},
      {"label with a C1 control", [](Sample& s) { s.manifest.oldReleases[1] = "1.1\xC2\x9B"; },
       PatchErrorCode::Malformed},
      {"label with a C0 control", [](Sample& s) { s.manifest.oldReleases[0] = "1.0\x1B[2J"; },
       PatchErrorCode::Malformed},
      {"label of invalid UTF-8", [](Sample& s) { s.manifest.newRelease = "2.0\xFF"; }, PatchErrorCode::Malformed},
      {"unsorted", [](Sample& s) { std::swap(s.manifest.entries[4], s.manifest.entries[5]); },
       PatchErrorCode::Malformed},
      {"duplicate", [](Sample& s) { s.manifest.entries[3].path = "data/moved.bin"; }, PatchErrorCode::Malformed},
      {"missing parent", [](Sample& s) { s.manifest.entries.erase(s.manifest.entries.begin()); },
       PatchErrorCode::Malformed},
      {"blob out of range", [](Sample& s) { s.manifest.entries[1].oldStates[0].blob = 99; }, PatchErrorCode::Malformed},
      {"blob unused", [](Sample& s) { s.manifest.entries[1].oldStates[0].blob = 1; }, PatchErrorCode::Malformed},
      {"blob size overflow", [](Sample& s) { s.manifest.blobs[3].size = UINT64_MAX; }, PatchErrorCode::Malformed},
      {"blobs shorter than their area", [](Sample& s) { s.manifest.blobs[1].size -= 1; }, PatchErrorCode::Malformed},
      {"blobs longer than their area", [](Sample& s) { s.manifest.blobs[0].size += 1; }, PatchErrorCode::Malformed},
      {"delta missing", [](Sample& s) { s.manifest.entries[1].oldStates[0] = fileState("a1"); },
       PatchErrorCode::Malformed},
      {"delta where none is needed",
       [](Sample& s) { s.manifest.entries[1].oldStates[1] = withDelta(fileState("a2"), 0, {}); },
       PatchErrorCode::Malformed},
      {"state index out of range", [](Sample& s) { s.manifest.entries[1].releaseStates[1] = 7; },
       PatchErrorCode::Malformed},
      {"state used by nobody", [](Sample& s) { s.manifest.entries[1].releaseStates[1] = 0; },
       PatchErrorCode::Malformed},
      {"in no release at all",
       [](Sample& s) {
         s.manifest.entries[3].oldStates = {kindState(NodeKind::Absent)};
         s.manifest.entries[3].releaseStates = {0, 0};
       },
       PatchErrorCode::Malformed},
      {"new source after its reader",
       [](Sample& s) { s.manifest.entries[1].oldStates[0].sources.push_back(newSource("readme.txt", "r2")); },
       PatchErrorCode::Malformed},
      {"new source is its reader",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[2] = newSource("readme.txt", "r2"); },
       PatchErrorCode::Malformed},
      {"new source that is only an old file",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[2] = newSource("old.bin", "o"); },
       PatchErrorCode::Malformed},
      {"new source that is a folder",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[2] = newSource("data", ""); },
       PatchErrorCode::Malformed},
      {"old source that is no file in the release its delta starts from",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[0] = source("gone", ""); },
       PatchErrorCode::Malformed},
      {"old source that is another file in another release of its delta",
       [](Sample& s) { s.manifest.entries[2].oldStates[0].sources[0] = source("data/a.bin", "a1"); },
       PatchErrorCode::Malformed},
      {"old source told apart by the few bytes of a kept file",
       [](Sample& s) {
         s.manifest.entries[5].oldStates[1].sources[1] = shortened(source("zzz.txt", "kept"), kMinKeptHashBytes);
       },
       PatchErrorCode::Malformed},
      {"kept file told apart by fewer bytes than allowed",
       [](Sample& s) {
         Entry& e = s.manifest.entries[7];
         e.newHashBytes = kMinKeptHashBytes - 1;
         e.newHash.bytes[kMinKeptHashBytes - 1] = 0;
         e.oldStates[0] = shortened(e.oldStates[0], kMinKeptHashBytes - 1);
       },
       PatchErrorCode::Malformed},
      {"made file told apart by as few bytes as a kept file",
       [](Sample& s) {
         Entry& e = s.manifest.entries[6];
         e.newHashBytes = kMinKeptHashBytes;
         std::fill(e.newHash.bytes.begin() + kMinKeptHashBytes, e.newHash.bytes.end(), uint8_t(0));
         e.oldStates[1] = shortened(e.oldStates[1], kMinKeptHashBytes);
       },
       PatchErrorCode::Malformed},
      {"old source that exists only as new",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[2].from = SourceFrom::Old; },
       PatchErrorCode::Malformed},
      {"old hash shorter than allowed",
       [](Sample& s) { s.manifest.entries[5].oldStates[1] = shortened(s.manifest.entries[5].oldStates[1], 7); },
       PatchErrorCode::Malformed},
      {"old states told apart by no byte of their hashes",
       [](Sample& s) {
         OldState a1 = shortened(fileState("a1"), 8), a3 = fileState("a3");
         std::copy(a1.hash.bytes.begin(), a1.hash.bytes.begin() + 8, a3.hash.bytes.begin());
         DeltaSource fromA3{"data/a.bin", a3.size, a3.hash};
         s.manifest.entries[1].oldStates = {withDelta(a1, 0, {shortened(source("data/a.bin", "a1"), 8)}),
                                            withDelta(a3, 0, {fromA3})};
       },
       PatchErrorCode::Malformed},
      {"short old hash that the new file has too",
       [](Sample& s) {
         s.manifest.entries[1].oldStates = {
             withDelta(shortened(fileState("a2"), 8), 0, {shortened(source("data/a.bin", "a2"), 8)})};
         s.manifest.entries[1].releaseStates = {0, 0};
       },
       PatchErrorCode::Malformed},
      {"new source after the first file of its delta",
       [](Sample& s) {
         for (size_t k : {1, 6})
           s.manifest.entries[k].oldStates[0].sources.push_back(newSource("data/moved.bin", "moved"));
       },
       PatchErrorCode::Malformed},
      {"new hash shorter than allowed",
       [](Sample& s) {
         Entry& e = s.manifest.entries[6];
         e.newHashBytes = 7;
         std::fill(e.newHash.bytes.begin() + 7, e.newHash.bytes.end(), uint8_t(0));
         e.oldStates[1] = shortened(e.oldStates[1], 7);
       },
       PatchErrorCode::Malformed},
      {"short hash of a file made alone",
       [](Sample& s) {
         Entry& e = s.manifest.entries[2];
         e.newHashBytes = 8;
         std::fill(e.newHash.bytes.begin() + 8, e.newHash.bytes.end(), uint8_t(0));
         s.manifest.entries[5].oldStates[1].sources[2] = shortened(newSource("data/moved.bin", "moved"), 8);
       },
       PatchErrorCode::Malformed},
  };
  ASSERT_EQ(check(sealSample(sample())), std::nullopt);
  for (const Case& c : cases) {
    Sample s = sample();
    c.spoil(s);
    EXPECT_EQ(check(sealSample(s)), c.want) << c.what;
  }
}

// A source is stored as the entry it names, so the writer refuses one that is not that entry's
// file (or no entry at all) rather than write what would read back as another manifest.
TEST(Container, WriterRefusesSourcesThatAreNotTheirEntrysFile) {
  struct Case {
    const char* what;
    void (*spoil)(Sample&);
  } cases[] = {
      {"escaping source", [](Sample& s) { s.manifest.entries[2].oldStates[0].sources[0].path = "../../etc/passwd"; }},
      {"no entry", [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[2] = newSource("data/b.bin", "moved"); }},
      {"old hash", [](Sample& s) { s.manifest.entries[2].oldStates[0].sources[0].hash = hashOf("x"); }},
      {"new hash",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[2] = newSource("data/moved.bin", "mov"); }},
      {"longer than its state",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[1] = source("old.bin", "o"); }},
      {"shorter than its state",
       [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[1] = shortened(source("old.bin", "o"), 8); }},
      {"size", [](Sample& s) { s.manifest.entries[5].oldStates[1].sources[1].size = UINT64_MAX; }},
  };
  ASSERT_NO_THROW(write(sample()));
  for (const Case& c : cases) {
    Sample s = sample();
    c.spoil(s);
    EXPECT_THROW(write(s), PatchError) << c.what;
  }
}

// A source is read from the old or the new folder; any other origin is refused.
TEST(Container, UnknownSourceOriginIsRefused) {
  Bytes manifest = encodeManifest(sample().manifest);
  // readme.txt's second state: three sources, (origin, entry) each, the last data/moved.bin's new file.
  const Bytes named = {3, 0, 5, 0, 4, 1, 2};
  auto at = std::search(manifest.begin(), manifest.end(), named.begin(), named.end());
  ASSERT_NE(at, manifest.end());
  ASSERT_EQ(std::search(at + 1, manifest.end(), named.begin(), named.end()), manifest.end());
  at += 5;  // the last source's origin
  Bytes area;
  for (const Bytes& b : sample().blobs) area.insert(area.end(), b.begin(), b.end());
  EXPECT_EQ(check(seal(manifest, area)), std::nullopt);
  at[0] = 2;
  EXPECT_EQ(check(seal(manifest, area)), PatchErrorCode::Malformed);
}

// The manifest with the one-byte number at `at` written as `value` instead (`bytes` long, seven
// bits a byte: more than needed when padded with continuation bytes).
Bytes withNumber(Bytes manifest, size_t at, uint64_t value, size_t bytes = 0) {
  Bytes number;
  for (; value >= 0x80 || number.size() + 1 < bytes; value >>= 7) number.push_back(uint8_t(value | 0x80));
  number.push_back(uint8_t(value));
  manifest.erase(manifest.begin() + at);
  manifest.insert(manifest.begin() + at, number.begin(), number.end());
  return manifest;
}

// Numbers have one form: the shortest. A longer one, or one beyond its field's range, is refused.
TEST(Container, NumbersHaveOneEncoding) {
  Bytes manifest = encodeManifest(sample().manifest);
  Bytes area;
  for (const Bytes& b : sample().blobs) area.insert(area.end(), b.begin(), b.end());
  ASSERT_EQ(check(seal(withNumber(manifest, 0, 2, 1), area)), std::nullopt);
  EXPECT_EQ(check(seal(withNumber(manifest, 0, 2, 2), area)), PatchErrorCode::Malformed);
  EXPECT_EQ(check(seal(withNumber(manifest, 0, uint64_t(1) << 32), area)), PatchErrorCode::Malformed);
  // The first blob's size: a 64-bit field, refused past 2^64 (ten bytes, the last above 1).
  size_t firstBlobSizeAt = 1 + (1 + 3) * 2 + (1 + 3) + 1;
  Bytes tooLarge = withNumber(manifest, firstBlobSizeAt, UINT64_MAX);
  tooLarge[firstBlobSizeAt + 9] = 2;
  EXPECT_EQ(check(seal(tooLarge, area)), PatchErrorCode::Malformed);
}

// Counts that promise more items than the bytes could hold are refused before allocating.
TEST(Container, ImpossibleCountsAreRefused) {
  Bytes manifest = encodeManifest(sample().manifest);
  ASSERT_EQ(manifest[0], 2u);  // release count
  EXPECT_EQ(check(seal(withNumber(manifest, 0, 0xFFFFFFFF), {})), PatchErrorCode::Malformed);
  // The blob count sits after the release labels and the new label.
  size_t blobCountAt = 1 + (1 + 3) * 2 + (1 + 3);
  ASSERT_EQ(manifest[blobCountAt], 4u);
  EXPECT_EQ(check(seal(withNumber(manifest, blobCountAt, 0x10000000), {})), PatchErrorCode::Malformed);
  Bytes trailing = manifest;
  trailing.push_back(0);
  EXPECT_EQ(check(seal(trailing, {})), PatchErrorCode::Malformed);
}

// The header declares the manifest's decoded size; decoding never goes past it, nor stops short.
TEST(Container, ManifestSizeMustBeExact) {
  Sample s = sample();
  Bytes manifest = encodeManifest(s.manifest);
  Bytes area;
  for (const Bytes& b : s.blobs) area.insert(area.end(), b.begin(), b.end());
  EXPECT_EQ(check(seal(manifest, area, manifest.size())), std::nullopt);
  EXPECT_EQ(check(seal(manifest, area, manifest.size() - 1)), PatchErrorCode::Malformed);
  EXPECT_EQ(check(seal(manifest, area, manifest.size() + 1)), PatchErrorCode::Malformed);
  EXPECT_EQ(check(seal(manifest, area, 0)), PatchErrorCode::Malformed);
  // Declaring the largest size allowed costs no more than what the stream really holds.
  EXPECT_EQ(check(seal(manifest, area, layout::kMaxManifestSize)), PatchErrorCode::Malformed);
}

// Small records that decode into large structures are counted too: 55000 entries of 64 states.
TEST(Container, StatesCannotBlowUpMemory) {
  Manifest m;
  m.oldReleases.assign(64, "r");
  Entry e;
  e.newKind = NodeKind::Directory;
  e.oldStates.assign(64, kindState(NodeKind::Absent));
  e.releaseStates.assign(64, 0);
  for (int i = 0; i < 55000; ++i) {
    e.path = "d" + std::to_string(100000 + i);
    m.entries.push_back(e);
  }
  Bytes patch = seal(encodeManifest(m), {});
  EXPECT_EQ(check(patch), PatchErrorCode::Malformed);
  EXPECT_NE(errorText(patch).find("too large to hold in memory"), std::string::npos) << errorText(patch);
}

// Paths are stored as a shared prefix and the rest: a prefix longer than the path before is
// refused, and so are paths that a few bytes each would blow up beyond 256 MiB.
TEST(Container, PathPrefixesCannotBlowUpMemory) {  // 280 MB of paths from ~2 MB
  // Making the hostile manifest takes the test itself 280 MB of paths and copies of them, which
  // thrashes a 32-bit process under Wine; the reader's check is the same code natively.
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit test process to build its input";
  Sample s = sample();
  Entry top = s.manifest.entries[0];
  top.path = std::string(4000, 'd');
  std::vector<Entry> entries{top};
  // 70000 folders under it, each sharing its 4000-byte prefix.
  for (int i = 0; i < 70000; ++i) {
    Entry e = top;
    e.path = top.path + "/" + std::to_string(100000 + i);
    entries.push_back(e);
  }
  s.manifest.entries = entries;
  s.manifest.blobs.clear();
  s.blobs.clear();
  Bytes patch = sealSample(s);
  EXPECT_EQ(check(patch), PatchErrorCode::Malformed);
  EXPECT_NE(errorText(patch).find("too large to hold in memory"), std::string::npos) << errorText(patch);
}

// The decoded manifest takes at most kManifestMemoryFactor times its size (plus a slack): 3000
// paths of 4000 bytes, each stored as a few bytes after the prefix it shares with the one
// before, are refused while they are read, a small part of the way in. Paths of ordinary
// length in the same shape are accepted.
TEST(Container, DecodedManifestIsHeldInMemoryBoundedByItsSize) {
  struct Case {
    const char* what;
    size_t pathBytes;
    bool alternate;  // two paths by turns, as in the reported attack: refused late before
    bool accepted;
  } cases[] = {
      {"4000-byte paths by turns", 4000, true, false},
      {"4000-byte paths, sorted", 4000, false, false},
      {"200-byte paths, sorted", 200, false, true},
  };
  for (const Case& c : cases) {
    Manifest m = sample().manifest;
    m.blobs.clear();
    m.entries.clear();
    std::string top;
    while (top.size() + 400 < c.pathBytes) {
      top += (top.empty() ? "" : "/") + std::string(199, 'd');
      m.entries.push_back(entry(top, NodeKind::Directory, "", {kindState(NodeKind::Directory)}, {0, 0}));
    }
    std::string leaf = (top.empty() ? "" : top + "/") + std::string(c.pathBytes - top.size() - 8, 'n');
    for (int i = 0; i < 3000; ++i) {
      std::string name = c.alternate ? std::to_string(100000 + i % 2) : std::to_string(100000 + i);
      m.entries.push_back(entry(leaf + name, NodeKind::Directory, "", {kindState(NodeKind::Absent)}, {0, 0}));
    }
    Bytes raw = encodeManifest(m);
    std::string why = errorText(seal(raw, {}));
    if (c.accepted) {
      EXPECT_EQ(why, "") << c.what;
      continue;
    }
    EXPECT_NE(why.find("too large to hold in memory"), std::string::npos) << c.what << ": " << why;
    size_t at = why.find("(at byte ");
    ASSERT_NE(at, std::string::npos) << why;
    EXPECT_LT(std::stoull(why.substr(at + 9)), raw.size() / 2) << c.what << ": refused only late";
  }
}

// Paths are front-coded in one way only: the bytes dropped from the path before make the longest
// prefix shared with it, and each rest ends with a 0 inside the paths column.
TEST(Container, PathPrefixesAreChecked) {
  const Bytes manifest = encodeManifest(sample().manifest);
  Bytes area;
  for (const Bytes& b : sample().blobs) area.insert(area.end(), b.begin(), b.end());
  // The paths column follows the labels, the blob table (size, scratch, hash), the entry count and
  // the lengths of the paths, flags and sizes columns, a byte each; it starts with "data" and
  // "data/a.bin".
  const size_t pathsLengthAt = 1 + (1 + 3) * 2 + (1 + 3) + 1 + 4 * (1 + 1 + 32) + 1, pathsAt = pathsLengthAt + 3;
  const std::string written("\0data\0\0/a.bin\0", 14);
  ASSERT_EQ(std::string(manifest.begin() + pathsAt, manifest.begin() + pathsAt + 14), written);
  const size_t pathsEnd = pathsAt + manifest[pathsLengthAt];
  struct Case {
    const char* what;
    size_t at, erase;
    std::string insert;
    bool accepted;
  } cases[] = {
      {"as written", pathsAt, 14, written, true},
      {"more dropped than the path before has", pathsAt, 1, std::string(1, '\1'), false},
      {"a shorter prefix than the one shared", pathsAt + 6, 1, std::string("\1a", 2), false},
      {"the last rest without its 0", pathsEnd - 1, 1, "", false},
  };
  for (const Case& c : cases) {
    Bytes edited = manifest;
    edited.erase(edited.begin() + long(c.at), edited.begin() + long(c.at + c.erase));
    edited.insert(edited.begin() + long(c.at), c.insert.begin(), c.insert.end());
    edited[pathsLengthAt] = uint8_t(edited[pathsLengthAt] + c.insert.size() - c.erase);
    EXPECT_EQ(check(seal(edited, area)), c.accepted ? std::nullopt : std::optional(PatchErrorCode::Malformed))
        << c.what << ": " << errorText(seal(edited, area));
  }
}

// A source whose bytes change after verification: the blob stream refuses to deliver the end.
class MutableSource : public vxcodec::ByteSource {
 public:
  explicit MutableSource(Bytes b) : bytes(std::move(b)) {}
  uint64_t size() const override { return bytes.size(); }
  void readAt(uint64_t offset, uint8_t* out, size_t n) override { std::memcpy(out, &bytes[offset], n); }
  Bytes bytes;
};

TEST(Container, BlobStreamCatchesBytesChangedAfterVerification) {
  MutableSource src(write(sample()));
  PatchReader reader(src);
  reader.verifyAll();
  src.bytes[reader.manifest().blobs[3].offset + 5] ^= 0x40;
  EXPECT_EQ(readBlob(reader, 2), sample().blobs[2]);
  try {
    readBlob(reader, 3);
    FAIL() << "a changed blob was delivered";
  } catch (const PatchError& e) {
    EXPECT_EQ(e.code(), PatchErrorCode::Corrupt);
  }
}

}  // namespace
}  // namespace vxpatch
