// Whole runs of the applier on real folders: the result, what the observer heard, and every name,
// byte, folder and read-only flag of the folder afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

#include "apply_fixture.h"
#include "faulty_file_system.h"
#include "patchapply/posix_file_system.h"
#include "patchformat/container_layout.h"
#include "patchformat/patch_reader.h"
#include "patchformat/patch_writer.h"

namespace vxapply::testing {
namespace {

namespace fs = std::filesystem;

class ApplyTest : public ::testing::Test {
 protected:
  static const std::vector<uint8_t>& patch() {
    static const std::vector<uint8_t> bytes = buildPatch({oldGame()}, newGame());
    return bytes;
  }
  TempFolder game;
};

TEST_F(ApplyTest, TurnsTheOldReleaseIntoTheNewOne) {
  writeTree(game.path(), oldGame());
  Recorder recorder;
  ApplyResult result = applyTo(game.path(), patch(), recorder);
  ASSERT_EQ(result.code, ResultCode::Ok) << result.message;
  EXPECT_EQ(readTree(game.path()), withParents(newGame()));
  // The new files, in path order, each begun, brought to 1 and done.
  std::vector<std::string> begun;
  for (const std::string& call : recorder.calls)
    if (call.rfind("begin ", 0) == 0) begun.push_back(call.substr(6));
  EXPECT_EQ(begun, (std::vector<std::string>{"added/sub/new.txt", "données/été.txt", "données/新しい.bin", "game.exe",
                                             "readonly.dat", "strings.txt.gz", "swap/inside.txt", "turn"}));
  EXPECT_EQ(recorder.count("count 8"), 1u);
  EXPECT_EQ(recorder.count("done"), 8u);
  EXPECT_EQ(recorder.count("warning"), 0u);
  EXPECT_EQ(recorder.count("searching"), 1u);
}

TEST_F(ApplyTest, SecondRunChangesNothingAndSucceeds) {
  writeTree(game.path(), oldGame());
  Recorder first, second;
  ASSERT_TRUE(applyTo(game.path(), patch(), first).ok());
  ApplyResult again = applyTo(game.path(), patch(), second);
  EXPECT_EQ(again.code, ResultCode::Ok) << again.message;
  EXPECT_EQ(readTree(game.path()), withParents(newGame()));
  EXPECT_EQ(second.count("begin"), 0u);
  EXPECT_EQ(second.count("warning"), 0u);
}

TEST_F(ApplyTest, EveryOldReleaseUpdates) {
  Tree middle = oldGame();
  middle["game.exe"] = file(binaryRelease(200000, 5));
  middle.erase("gone.dll");
  middle["données/新しい.bin"] = file("an earlier cut of it");
  std::vector<uint8_t> twoReleases = buildPatch({oldGame(), middle}, newGame());
  // Files of both old releases and of the new one side by side: each file is judged on its own.
  Tree mixed = oldGame();
  mixed["game.exe"] = middle["game.exe"];
  mixed["readonly.dat"] = newGame()["readonly.dat"];
  mixed.erase("gone.dll");
  for (const Tree& release : {oldGame(), middle, mixed}) {
    TempFolder folder;
    writeTree(folder.path(), release);
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), twoReleases, recorder);
    EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
    EXPECT_EQ(readTree(folder.path()), withParents(newGame()));
    EXPECT_EQ(recorder.count("warning"), 0u);
  }
}

// A folder that differs from the old release in one place: the warning it gives, and the folder
// after the warning is answered with Continue (the place is left as it was, the rest updated).
struct OddFolder {
  const char* name;
  std::function<void(Tree&)> change;
  std::vector<std::string> warnings;     // "code path"
  std::function<void(Tree&)> afterSkip;  // applied to the new release
};

const std::vector<OddFolder> kOddFolders = {
    {"patched file missing",
     [](Tree& t) { t.erase("game.exe"); },
     {"wpt0015 game.exe"},
     [](Tree& t) { t.erase("game.exe"); }},
    {"patched file unknown",
     [](Tree& t) { t["game.exe"] = file("modded"); },
     {"wpt0036 game.exe"},
     [](Tree& t) { t["game.exe"] = file("modded"); }},
    {"removed file unknown",
     [](Tree& t) { t["gone.dll"] = file("someone else's", true); },
     {"wpt0036 gone.dll"},
     [](Tree& t) { t["gone.dll"] = file("someone else's", true); }},
    {"folder where a file goes",
     [](Tree& t) { t["turn/y.txt"] = file("a save"); },
     {"wpt0036 turn"},
     [](Tree& t) {
       t.erase("turn");
       t["turn/y.txt"] = file("a save");
     }},
    {"foreign file in a removed folder",
     [](Tree& t) { t["oldfolder/deep/save.dat"] = file("mine"); },
     {"wpt0022 oldfolder/deep"},
     [](Tree& t) { t["oldfolder/deep/save.dat"] = file("mine"); }},
    // What goes into the folder is skipped with it, without a warning of its own.
    {"file where a folder goes",
     [](Tree& t) {
       t.erase("données/été.txt");
       t["données"] = file("not a folder");
     },
     {"wpt0036 données"},
     [](Tree& t) {
       t.erase("données/été.txt");
       t.erase("données/新しい.bin");
       t["données"] = file("not a folder");
     }},
};

TEST_F(ApplyTest, OddFilesWarnAndAreSkippedOrStopTheRun) {
  for (const OddFolder& odd : kOddFolders) {
    for (Answer answer : {Answer::Continue, Answer::Stop}) {
      SCOPED_TRACE(std::string(odd.name) + (answer == Answer::Stop ? ", stop" : ", continue"));
      TempFolder temp;
      Tree before = oldGame();
      odd.change(before);
      writeTree(temp.path(), before);
      Recorder recorder;
      recorder.warningAnswer = answer;
      ApplyResult result = applyTo(temp.path(), patch(), recorder);
      std::vector<std::string> warnings;
      for (const Warning& w : recorder.warnings) warnings.push_back(std::string(w.kind.code) + " " + w.path);
      if (answer == Answer::Stop) {
        EXPECT_EQ(warnings, std::vector<std::string>{odd.warnings.front()});
        EXPECT_EQ(result.code, ResultCode::Aborted);
        EXPECT_EQ(readTree(temp.path()), withParents(before));
        EXPECT_EQ(recorder.count("begin"), 0u);
      } else {
        EXPECT_EQ(warnings, odd.warnings);
        EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
        Tree expected = newGame();
        odd.afterSkip(expected);
        EXPECT_EQ(readTree(temp.path()), withParents(expected));
      }
    }
  }
}

TEST_F(ApplyTest, LongSurveyKeepsReportingAndCanBeStopped) {
  Tree release = {{"assets.pak", file(binaryRelease(40 << 20, 1))}, {"game.exe", file("one")}};
  Tree next = {{"assets.pak", file(binaryRelease(40 << 20, 1))}, {"game.exe", file("two")}};
  std::vector<uint8_t> small = buildPatch({release}, next);
  writeTree(game.path(), release);
  Recorder stopping;
  {
    Recorder counting;
    TempFolder temp;
    writeTree(temp.path(), release);
    ASSERT_TRUE(applyTo(temp.path(), small, counting).ok());
    EXPECT_EQ(counting.count("searching"), 3u);  // at the start, after 16 and after 32 MiB
    auto second = std::find(counting.calls.begin(), counting.calls.end(), "searching");
    second = std::find(second + 1, counting.calls.end(), "searching");
    stopping.stopAt = size_t(second - counting.calls.begin()) + 1;
  }
  EXPECT_EQ(applyTo(game.path(), small, stopping).code, ResultCode::Aborted);
  EXPECT_EQ(readTree(game.path()), release);
}

TEST_F(ApplyTest, FileBuiltFromAnotherNeedsThatFile) {
  // data/moved.bin of the new release is made from old.bin, which the new release no longer has.
  Tree before = {{"old.bin", file(binaryRelease(50000, 1))}, {"keep.txt", file("k")}};
  Tree after = {{"data/moved.bin", file(binaryRelease(50000, 2))}, {"keep.txt", file("k2")}};
  std::vector<uint8_t> moved = buildPatch({before}, after, {{"data/moved.bin", "old.bin"}});
  {
    TempFolder folder;
    writeTree(folder.path(), before);
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), moved, recorder);
    EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
    EXPECT_EQ(readTree(folder.path()), withParents(after));
  }
  {
    TempFolder folder;
    Tree changed = before;
    changed["old.bin"] = file("not the old one");
    writeTree(folder.path(), changed);
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), moved, recorder);
    EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
    std::vector<std::string> codes;
    for (const Warning& w : recorder.warnings) codes.push_back(std::string(w.kind.code) + " " + w.path);
    EXPECT_EQ(codes, (std::vector<std::string>{"wpt0037 data/moved.bin", "wpt0036 old.bin"}));
    Tree expected = {{"old.bin", file("not the old one")}, {"keep.txt", file("k2")}, {"data", folderNode()}};
    EXPECT_EQ(readTree(folder.path()), expected);
  }
}

TEST_F(ApplyTest, FileBuiltFromANewFileReadsItWhereverItIs) {
  // b.js reads the new a.js, which carries the same added code: staged in this run, already new in
  // the folder, or not made at all.
  std::string shared = binaryRelease(40000, 7);
  Tree before = {{"a.js", file(binaryRelease(30000, 1))}, {"b.js", file(binaryRelease(30000, 3))}};
  Tree after = {{"a.js", file(before["a.js"].content + shared)}, {"b.js", file(before["b.js"].content + shared)}};
  std::vector<uint8_t> patch = buildPatch({before}, after, {}, {{"b.js", "a.js"}});
  Tree halfDone = before;
  halfDone["a.js"] = after["a.js"];
  Tree odd = before;
  odd["a.js"] = file("someone else's a.js");
  struct Case {
    const char* name;
    Tree folder;
    Tree expected;
    std::vector<std::string> warnings;
  } cases[] = {
      {"staged in this run", before, after, {}},
      {"already new", halfDone, after, {}},
      {"not made", odd, odd, {"wpt0036 a.js", "wpt0037 b.js"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeTree(folder.path(), c.folder);
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), patch, recorder);
    EXPECT_EQ(result.code, ResultCode::Ok) << c.name << ": " << result.message;
    std::vector<std::string> codes;
    for (const Warning& w : recorder.warnings) codes.push_back(std::string(w.kind.code) + " " + w.path);
    EXPECT_EQ(codes, c.warnings) << c.name;
    EXPECT_EQ(readTree(folder.path()), c.expected) << c.name;
  }
}

TEST_F(ApplyTest, StopAtAnyObserverCallLeavesTheFolderAsItWas) {
  writeTree(game.path(), oldGame());
  Recorder full;
  {
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    ASSERT_TRUE(applyTo(folder.path(), patch(), full).ok());
  }
  ASSERT_GT(full.calls.size(), 20u);
  for (size_t n = 1; n <= full.calls.size(); ++n) {
    SCOPED_TRACE("stop at call " + std::to_string(n) + ": " + full.calls[n - 1]);
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    Recorder recorder;
    recorder.stopAt = n;
    ApplyResult result = applyTo(folder.path(), patch(), recorder);
    EXPECT_EQ(result.code, ResultCode::Aborted) << result.message;
    EXPECT_EQ(readTree(folder.path()), withParents(oldGame()));
    EXPECT_EQ(recorder.calls.size(), n);
  }
}

// One byte of a blob changed: only the blob's own checksum in the manifest tells.
std::vector<uint8_t> withBlobChanged(const std::vector<uint8_t>& good, size_t blob) {
  vxpatch::MemoryByteSource source(good);
  const vxpatch::BlobInfo info = vxpatch::PatchReader(source).manifest().blobs.at(blob);
  std::vector<uint8_t> bad = good;
  bad[info.offset + info.size / 2] ^= 0x01;
  return bad;
}

// An old version is told apart by a short hash only; a foreign file that has it (made here by
// giving the patch the foreign file's short hash) is patched as that version, and the full hash
// of what comes out stops the run before anything is committed.
TEST_F(ApplyTest, FileTakenForAnOldVersionByItsShortHashIsCaughtByTheNewHash) {
  const std::string foreign = binaryRelease(200000, 9);
  vxpatch::Hash256 shortForeign = vxpatch::sha256(foreign.data(), foreign.size());
  std::fill(shortForeign.bytes.begin() + vxpatch::kMinHashBytes, shortForeign.bytes.end(), uint8_t(0));
  std::vector<uint8_t> patch = buildEditedPatch({oldGame()}, newGame(), [&](vxpatch::Manifest& m) {
    for (vxpatch::Entry& e : m.entries) {
      if (e.path != "game.exe") continue;
      vxpatch::OldState& old = e.oldStates.at(0);
      old.hash = shortForeign;
      old.hashBytes = vxpatch::kMinHashBytes;
      old.sources.at(0).hash = shortForeign;
      old.sources.at(0).hashBytes = vxpatch::kMinHashBytes;
    }
  });
  Tree before = oldGame();
  before["game.exe"] = file(foreign);
  writeTree(game.path(), before);
  Recorder recorder;
  ApplyResult result = applyTo(game.path(), patch, recorder);
  EXPECT_EQ(result.code, ResultCode::WrongResult) << result.message;
  EXPECT_EQ(recorder.count("begin game.exe"), 1u);
  EXPECT_EQ(readTree(game.path()), withParents(before));
}

// A kept file is told apart by a few bytes of its hash only, whatever its size (the patch lists
// none); one changed by the player that still has them passes on its own, and the listing hash over
// all kept files stops the run before the first write. A kept file that fails its own check is
// named and the run goes on without it.
TEST_F(ApplyTest, KeptFilesAreProvenTogetherBeforeAnythingIsWritten) {
  const std::string edited = "THE SAME in both";  // as long as the release's: only the hash tells
  struct Case {
    const char* name;
    std::string lookalike;  // whose short hash the patch gives unchanged.txt
    std::string content;    // what the folder holds there
    ResultCode want;
    size_t warnings;
  } cases[] = {
      {"as released", "the same in both", "the same in both", ResultCode::Ok, 0},
      {"changed, short hash shared", edited, edited, ResultCode::WrongResult, 0},
      {"changed, short hash differs", "the same in both", edited, ResultCode::Ok, 1},
      {"longer, short hash shared", "the same in both, and more", "the same in both, and more", ResultCode::WrongResult,
       0},
      {"longer, short hash differs", "the same in both", "the same in both, and more", ResultCode::Ok, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree before = oldGame();
    before["unchanged.txt"] = file(c.content);
    TempFolder folder;
    writeTree(folder.path(), before);
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), keptFileSharingAShortHashWith(c.lookalike), recorder);
    EXPECT_EQ(result.code, c.want) << result.message;
    EXPECT_EQ(recorder.count("warning wpt0036"), c.warnings);
    Tree after = newGame();
    after["unchanged.txt"] = file(c.content);
    EXPECT_EQ(readTree(folder.path()), withParents(c.want == ResultCode::Ok ? after : before));
    EXPECT_EQ(recorder.count("begin"), c.want == ResultCode::Ok ? 8u : 0u);
  }
}

TEST_F(ApplyTest, DamagedPatchChangesNothing) {
  const std::vector<uint8_t>& good = patch();
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t at = 0; at < good.size(); at += good.size() / 61 + 1) {
    std::vector<uint8_t> flipped = good;
    flipped[at] ^= 0x01;
    damaged.push_back(flipped);
    damaged.emplace_back(good.begin(), good.begin() + at);
  }
  vxpatch::MemoryByteSource source(good);
  for (size_t blob = 0; blob < vxpatch::PatchReader(source).manifest().blobs.size(); ++blob)
    damaged.push_back(withBlobChanged(good, blob));
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE("damaged patch " + std::to_string(i));
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), damaged[i], recorder);
    EXPECT_EQ(result.code, ResultCode::CorruptPatch) << result.message;
    EXPECT_EQ(recorder.count("corrupt"), 1u);
    EXPECT_EQ(recorder.count("searching"), 0u);
    EXPECT_EQ(readTree(folder.path()), withParents(oldGame()));
  }
}

// The same patch, sealed again around a manifest that `change` made to lie.
std::vector<uint8_t> withManifestChanged(const std::vector<uint8_t>& good,
                                         const std::function<void(vxpatch::Manifest&)>& change) {
  vxpatch::MemoryByteSource source(good);
  vxpatch::PatchReader reader(source);
  vxpatch::Manifest manifest = reader.manifest();
  change(manifest);
  std::ostringstream out;
  vxpatch::writePatch(
      manifest,
      [&](uint32_t blob, vxcodec::OutputStream& to) {
        std::unique_ptr<vxcodec::InputStream> in = reader.openBlob(blob);
        uint8_t buffer[4096];
        while (size_t n = in->read(buffer, sizeof buffer)) to.write(buffer, n);
      },
      out);
  const std::string bytes = out.str();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Each new file is checked against the size and hash its entry gives before it is put in place.
TEST_F(ApplyTest, NewFileUnlikeItsEntryIsNeverPutInPlace) {
  enum class Lie { Longer, OtherHash };
  struct Case {
    const char* path;
    Lie lie;
  };
  for (const Case& c :
       {Case{"game.exe", Lie::OtherHash}, Case{"game.exe", Lie::Longer}, Case{"added/sub/new.txt", Lie::OtherHash}}) {
    SCOPED_TRACE(std::string(c.path) + " lie " + std::to_string(int(c.lie)));
    std::vector<uint8_t> lying = withManifestChanged(patch(), [&](vxpatch::Manifest& m) {
      for (vxpatch::Entry& entry : m.entries) {
        if (entry.path != c.path) continue;
        if (c.lie == Lie::Longer) ++entry.newSize;
        if (c.lie == Lie::OtherHash) entry.newHash.bytes[0] ^= 0x01;
        // A file made alone has its blob's output hash: the two lie together.
        for (const vxpatch::OldState& s : entry.oldStates)
          if (s.hasDelta) m.blobs[s.blob].outputHash = entry.newHash;
      }
    });
    TempFolder folder;
    writeTree(folder.path(), oldGame());
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), lying, recorder);
    EXPECT_EQ(result.code, ResultCode::WrongResult) << result.message;
    EXPECT_EQ(recorder.count("error"), 1u);
    EXPECT_EQ(readTree(folder.path()), withParents(oldGame()));
  }
}

// A delta that makes several files proves them all with its output hash: each file may match its
// own (short) hash and still the whole is refused, before anything is put in place.
TEST_F(ApplyTest, DeltaWhoseOutputIsNotItsHashIsRefused) {
  const Tree before = {
      {"a.dat", file(binaryRelease(30000, 1))}, {"b.dat", file(binaryRelease(20000, 3))}, {"keep.txt", file("k")}};
  const Tree after = {
      {"a.dat", file(binaryRelease(30000, 2))}, {"b.dat", file(binaryRelease(20000, 4))}, {"keep.txt", file("k")}};
  struct Case {
    const char* name;
    bool lie;
    ResultCode code;
    Tree result;
  };
  for (const Case& c :
       {Case{"honest", false, ResultCode::Ok, after}, Case{"lying", true, ResultCode::WrongResult, before}}) {
    SCOPED_TRACE(c.name);
    uint32_t joint = 0;
    std::vector<uint8_t> patch = buildSolidPatch(before, after, {"a.dat", "b.dat"}, [&](vxpatch::Manifest& m) {
      joint = m.entries.at(0).oldStates.at(0).blob;
      ASSERT_EQ(vxpatch::blobMembers(m).at(joint).size(), 2u);
      if (c.lie) m.blobs[joint].outputHash.bytes[5] ^= 0x40;
    });
    TempFolder folder;
    writeTree(folder.path(), before);
    Recorder recorder;
    ApplyResult result = applyTo(folder.path(), patch, recorder);
    EXPECT_EQ(result.code, c.code) << result.message;
    EXPECT_EQ(readTree(folder.path()), withParents(c.result));
    // Both files were made and each matched its own hash; only then did the whole fail.
    EXPECT_EQ(recorder.count("begin"), 2u);
    EXPECT_EQ(recorder.count("done"), 2u);
    if (c.lie) {
      EXPECT_EQ(result.message, "the files made from delta " + std::to_string(joint) + " do not match its hash");
      EXPECT_EQ(recorder.count("error"), 1u);
    }
  }
}

TEST_F(ApplyTest, RefusesAPatchThatUsesTheWorkFolderName) {
  std::vector<uint8_t> hostile =
      buildUncheckedPatch({{{"a", file("1")}}}, {{"a", file("2")}, {".VXUPDATE-WORK/x", file("x")}});
  writeTree(game.path(), {{"a", file("1")}});
  Recorder recorder;
  EXPECT_EQ(applyTo(game.path(), hostile, recorder).code, ResultCode::CorruptPatch);
  EXPECT_EQ(readTree(game.path()), (Tree{{"a", file("1")}}));
}

TEST_F(ApplyTest, NotEnoughFreeSpaceIsFoundBeforeTheFirstWrite) {
  writeTree(game.path(), oldGame());
  PosixFileSystem posix(game.path().string());
  FaultyFileSystem tight(posix);
  tight.reportFreeSpace(16u << 20);  // the margin alone
  Recorder recorder;
  ApplyResult result = applyTo(game.path(), patch(), recorder, &tight);
  EXPECT_EQ(result.code, ResultCode::NotEnoughSpace);
  EXPECT_EQ(recorder.count("begin"), 0u);
  EXPECT_EQ(recorder.count("error"), 1u);
  EXPECT_EQ(readTree(game.path()), withParents(oldGame()));
}

TEST_F(ApplyTest, ProgressRisesInBoundedStepsToOne) {
  Tree before = {{"big.bin", file(binaryRelease(3 << 20, 1))}};
  Tree after = {{"big.bin", file(binaryRelease(3 << 20, 2))}};
  writeTree(game.path(), before);
  Recorder recorder;
  ASSERT_TRUE(applyTo(game.path(), buildPatch({before}, after), recorder).ok());
  ASSERT_GE(recorder.progress.size(), 16u);
  EXPECT_LE(recorder.progress.size(), 257u);
  for (size_t i = 1; i < recorder.progress.size(); ++i) EXPECT_LT(recorder.progress[i - 1], recorder.progress[i]);
  EXPECT_EQ(recorder.progress.back(), 1.0);
  EXPECT_EQ(readTree(game.path()), after);
}

TEST_F(ApplyTest, EmptyNewFileAndEmptyOldFile) {
  Tree before = {{"empty-then-full", file("")}, {"full-then-empty", file("content")}};
  Tree after = {{"empty-then-full", file("content")}, {"full-then-empty", file("")}};
  writeTree(game.path(), before);
  Recorder recorder;
  ApplyResult result = applyTo(game.path(), buildPatch({before}, after), recorder);
  EXPECT_EQ(result.code, ResultCode::Ok) << result.message;
  EXPECT_EQ(readTree(game.path()), after);
  // Seven bytes in one write pass all but the last step at once; an empty file only completes.
  EXPECT_EQ(recorder.progress, (std::vector<double>{255.0 / 256, 1.0, 1.0}));
}

}  // namespace
}  // namespace vxapply::testing
