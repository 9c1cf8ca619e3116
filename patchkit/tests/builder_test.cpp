// Real folders in, a patch out, read back and applied by hand to every old release: the result
// must be the new folder byte for byte.
#include <gtest/gtest.h>

#include "patchformat/patch_reader.h"
#include "patchkit/build_error.h"
#include "patchkit/build_patch.h"
#include "reference_apply.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/noise.h"

namespace fs = std::filesystem;

namespace vxtest {
namespace {

const Node kFolder = folderNode();

// Releases in folders "old1", "old2", ... and "new", so their labels are the same in every build.
struct Built {
  TempFolder temp;
  size_t olds = 0;
  fs::path old(size_t r) const { return temp / ("old" + std::to_string(r + 1)); }
  fs::path newer() const { return temp / "new"; }
  fs::path patch() const { return temp / "update.vxp"; }
};

std::unique_ptr<Built> build(const std::vector<Tree>& olds, const Tree& newer, unsigned threads = 0) {
  auto b = std::make_unique<Built>();
  vxbuild::BuildOptions options;
  for (const Tree& t : olds) {
    writeTree(b->old(b->olds), t);
    options.oldFolders.push_back(b->old(b->olds++));
  }
  writeTree(b->newer(), newer);
  options.newFolder = b->newer();
  options.out = b->patch();
  options.threads = threads;
  vxbuild::buildPatch(options);
  return b;
}

const vxpatch::Entry& entryAt(const vxpatch::Manifest& m, const std::string& path) {
  for (const vxpatch::Entry& e : m.entries)
    if (e.path == path) return e;
  throw std::runtime_error("no entry " + path);
}

Tree manySmall(int variant) {
  Tree t;
  for (int d = 0; d < 10; ++d) {
    t["dir" + std::to_string(d)] = kFolder;
    for (int f = 0; f < 30; ++f) {
      int id = d * 30 + f;
      if (variant == 1 && id % 7 == 0) continue;  // removed
      std::string content = "file " + std::to_string(id) + " " + std::string(size_t(id % 50), 'x');
      if (variant == 1 && id % 3 == 0) content += " changed";
      t["dir" + std::to_string(d) + "/f" + std::to_string(f) + ".txt"] = content;
    }
  }
  if (variant == 1)
    for (int f = 0; f < 20; ++f) t["dir3/added" + std::to_string(f)] = "new " + std::to_string(f);
  return t;
}

// A library's modules, new, and the bundle built from them, kept: each module is too small beside
// the bundle for its own delta to read it.
Tree bundleOfModules() {
  std::string bundle;
  for (int m = 0; m < 80; ++m) bundle += noise(16384, 100 + m);
  return {{"bundle.js", bundle}};
}

Tree modulesBesideTheirBundle() {
  Tree t = bundleOfModules();
  t["lib"] = kFolder;
  for (int m = 0; m < 80; ++m) t["lib/m" + std::to_string(m) + ".js"] = noise(16384, 100 + m);
  return t;
}

struct Scenario {
  const char* name;
  std::vector<Tree> olds;
  Tree newer;
};

std::vector<Scenario> scenarios() {
  std::string big = noise(200000, 1), text = "line of text\n";
  std::string a = noise(60000, 2), b = noise(60000, 3), c = noise(50000, 6), d = noise(50000, 7);
  std::string tweaked = big;
  for (size_t i = 1000; i < tweaked.size(); i += 20000) tweaked[i] ^= 0x55;
  return {
      {"identical trees",
       {{{"a", "x"}, {"d", kFolder}, {"d/b", noise(1000, 4)}}},
       {{"a", "x"}, {"d", kFolder}, {"d/b", noise(1000, 4)}}},
      {"empty files", {{{"e1", ""}, {"e2", "abc"}, {"e3", ""}}}, {{"e1", ""}, {"e2", ""}, {"e3", "now"}}},
      {"one byte", {{{"f", "a"}, {"g", ""}}}, {{"f", "b"}, {"g", "z"}, {"h", "1"}}},
      {"many small files", {manySmall(0)}, manySmall(1)},
      {"nested and empty folders",
       {{{"a", kFolder},
         {"a/b", kFolder},
         {"a/b/c", kFolder},
         {"a/b/c/d", kFolder},
         {"x", kFolder},
         {"x/y", kFolder},
         {"keep", kFolder}}},
       {{"a", kFolder},
        {"a/b", kFolder},
        {"new", kFolder},
        {"new/empty", kFolder},
        {"keep", kFolder},
        {"x", kFolder},
        {"x/y", kFolder},
        {"x/y/z.txt", "z"}}},
      {"renames and moves",
       {{{"data", kFolder}, {"data/big.pak", big}, {"old", kFolder}, {"old/name.txt", text}}},
       {{"assets", kFolder}, {"assets/big.pak", tweaked}, {"name2.txt", text}}},
      {"split and merged files",
       {{{"whole.bin", c + d}, {"x.bin", a}, {"y.bin", b}}},
       {{"part1.bin", c}, {"part2.bin", d}, {"xy.bin", a + b}}},
      {"two old releases",
       {{{"a", "version one of a"}, {"b", "shared"}, {"gone1", "only in one"}},
        {{"a", "version two of a"}, {"b", "shared"}, {"c", "added in two"}}},
       {{"a", "version three of a"}, {"b", "shared, changed"}, {"c", "c in three"}, {"d", "new"}}},
      {"file becomes folder and back",
       {{{"p", "a file"}, {"q", kFolder}, {"q/in", "x"}}},
       {{"p", kFolder}, {"p/inner", "y"}, {"q", "now a file"}}},
      {"names outside ASCII",
       {{{"données", kFolder}, {"données/été.txt", "a"}}},
       {{"données", kFolder}, {"données/été.txt", "b"}, {"日本", kFolder}, {"日本/ファイル.bin", noise(3000, 5)}}},
      // Builds of one source in two formats, both given the same new code.
      {"one change in two files",
       {{{"lib.cjs", "cjs" + a}, {"lib.mjs", "mjs" + a}}},
       {{"lib.cjs", "cjs" + a + c}, {"lib.mjs", "mjs" + a + c}}},
      {"modules beside their bundle", {bundleOfModules()}, modulesBesideTheirBundle()},
  };
}

TEST(Builder, EveryOldReleaseBecomesTheNewOne) {
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    auto b = build(s.olds, s.newer);
    vxpatch::FileByteSource source(b->patch());
    vxpatch::PatchReader reader(source);
    reader.verifyAll();
    ASSERT_EQ(reader.manifest().oldReleases.size(), s.olds.size());
    for (size_t r = 0; r < s.olds.size(); ++r) {
      SCOPED_TRACE("from old release " + std::to_string(r));
      EXPECT_EQ(applyByHand(reader, b->old(r), r), readTree(b->newer()));
    }
  }
}

TEST(Builder, IdenticalTreesNeedNoDelta) {
  Scenario s = scenarios()[0];
  auto b = build(s.olds, s.newer);
  vxpatch::FileByteSource source(b->patch());
  vxpatch::PatchReader reader(source);
  EXPECT_TRUE(reader.manifest().blobs.empty());
  for (const vxpatch::Entry& e : reader.manifest().entries)
    EXPECT_EQ(vxpatch::changeFrom(e, vxpatch::releaseState(e, 0)), vxpatch::Change::Keep) << e.path;
}

bool reads(const vxpatch::OldState& state, const std::string& path) {
  for (const vxpatch::DeltaSource& s : state.sources)
    if (s.path == path) return true;
  return false;
}

// A moved file's delta reads the old file wherever it was, so the patch stays small.
TEST(Builder, MovedAndMergedFilesReadTheirOldContent) {
  std::vector<Scenario> all = scenarios();
  auto moved = build(all[5].olds, all[5].newer);
  vxpatch::FileByteSource movedSource(moved->patch());
  vxpatch::PatchReader movedReader(movedSource);
  EXPECT_TRUE(reads(entryAt(movedReader.manifest(), "assets/big.pak").oldStates[0], "data/big.pak"));
  EXPECT_TRUE(reads(entryAt(movedReader.manifest(), "name2.txt").oldStates[0], "old/name.txt"));
  EXPECT_LT(movedReader.totalLength(), 20000u);  // the moved file alone is 200000 random bytes

  auto merged = build(all[6].olds, all[6].newer);
  vxpatch::FileByteSource mergedSource(merged->patch());
  vxpatch::PatchReader mergedReader(mergedSource);
  EXPECT_GE(entryAt(mergedReader.manifest(), "xy.bin").oldStates[0].sources.size(), 2u);
  EXPECT_TRUE(reads(entryAt(mergedReader.manifest(), "part1.bin").oldStates[0], "whole.bin"));
  EXPECT_LT(mergedReader.totalLength(), 30000u);  // 220000 random bytes of new files, all in old ones
}

// Two files with the same new content are made by one delta, the second copied from the first.
TEST(Builder, ContentNewInSeveralFilesIsCarriedOnce) {
  auto b = build(scenarios()[10].olds, scenarios()[10].newer);
  vxpatch::FileByteSource source(b->patch());
  vxpatch::PatchReader reader(source);
  const vxpatch::OldState& cjs = entryAt(reader.manifest(), "lib.cjs").oldStates[0];
  const vxpatch::OldState& mjs = entryAt(reader.manifest(), "lib.mjs").oldStates[0];
  EXPECT_EQ(cjs.blob, mjs.blob);
  EXPECT_TRUE(reads(mjs, "lib.mjs"));
  EXPECT_TRUE(reads(cjs, "lib.cjs"));
  EXPECT_LT(reader.totalLength(), 50000u + 10000u);  // 50000 new random bytes in each of two files
}

// The modules' blob reads the bundle, though none of them alone would.
TEST(Builder, FilesMadeTogetherReadWhatHoldsThemAsAWhole) {
  auto b = build(scenarios()[11].olds, scenarios()[11].newer);
  vxpatch::FileByteSource source(b->patch());
  vxpatch::PatchReader reader(source);
  for (const char* path : {"lib/m0.js", "lib/m79.js"}) {
    const vxpatch::OldState& state = entryAt(reader.manifest(), path).oldStates[0];
    EXPECT_TRUE(reads(state, "bundle.js")) << path;
  }
  EXPECT_LT(reader.totalLength(), 80u * 16384u / 10);  // the modules are 80 x 16384 random bytes
}

TEST(Builder, SameInputsGiveSameBytesWhateverTheThreads) {
  for (const Scenario& s : {scenarios()[3], scenarios()[7], scenarios()[10], scenarios()[11]}) {
    SCOPED_TRACE(s.name);
    auto one = build(s.olds, s.newer, 1);
    auto many = build(s.olds, s.newer, 8);
    EXPECT_EQ(readFile(one->patch()), readFile(many->patch()));
  }
}

}  // namespace
}  // namespace vxtest
