// The patchkit program itself: its exit codes and what it prints, as release scripts see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli_runner.h"
#include "packaging/product_file.h"
#include "patchformat/manifest_codec.h"
#include "patchformat/patch_reader.h"
#include "patchformat/patch_writer.h"
#include "patchformat/tests/sealed_patch.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"
#include "tests/support/noise.h"

namespace fs = std::filesystem;

namespace vxtest {
namespace {

// The folders o and n do not exist, yet the rows that name them expect 2 and not 1: the arguments
// have to be judged before any folder is looked at. An empty `args` runs the program with no
// command at all.
TEST(PatchkitCli, HelpAndUsageErrors) {
  TempFolder temp;
  struct Case {
    std::string args;
    int status;
    const char* text;  // expected in stdout for 0, in stderr otherwise
  } cases[] = {
      {"--help", 0, "Usage: patchkit COMMAND"},
      {"help build", 0, "--old DIR"},
      {"build --help", 0, "Usage: patchkit build"},
      {"info -h", 0, "Usage: patchkit info"},
      {"--help", 0, "Exit status:"},
      {"", 2, "no command given"},
      {"frobnicate", 2, "no command 'frobnicate'"},
      {"help frobnicate", 2, "no command 'frobnicate'"},
      {"build --new n --out o", 2, "--old is required"},
      {"build --old o --out o", 2, "--new is required"},
      {"build --old o --new n --new m --out o", 2, "--new is given twice"},
      {"build --old o --new n --out o --threads 0", 2, "--threads"},
      {"build --old o --new n --out o stray", 2, "no operand 'stray'"},
      {"build --bogus", 2, "unknown option --bogus"},
      {"build --old", 2, "--old needs a value"},
      {"info", 2, "one patch file"},
  };
  for (const Case& c : cases) {
    Outcome r = patchkit(temp, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    // Help belongs on stdout and complaints on stderr, so the expected status also picks the
    // stream to search. Text printed on the wrong one fails the row.
    EXPECT_TRUE(contains(c.status == 0 ? r.out : r.err, c.text)) << c.args << ": " << r.out << r.err;
  }
}

// A product file is checked before anything else is read or built, and refused with exit code 7.
TEST(PatchkitCli, ProductFiles) {
  // The rows run in order: the first creates mine.ini, the second is refused because it exists,
  // and later ones read it.
  TempFolder temp;
  // Pasted into the command lines without quotes, so the path of the temporary folder must hold no
  // space or other character special to the shell.
  const std::string d = temp.path().string();
  // Two faults on two lines. One run has to report both, which is why two rows share the same
  // arguments and look for different line numbers.
  writeFile(temp / "bad.ini", "title = \"A\\\\B\"\nversion = 2\n");
  // Adds just an icon line to the template, naming a file that is never made, so the missing icon
  // is the fault to be reported.
  writeFile(temp / "no-icon.ini", vxpack::productTemplate() + "icon = \"absent.ico\"\n");
  // Both release folders exist, so the build rows cannot fail for want of a folder.
  fs::create_directories(temp / "old");
  fs::create_directories(temp / "new");
  // In the package and build rows the launcher, and for package the patch, do not exist either.
  // Status 7 instead of a complaint about those files shows that the product file is checked
  // first.
  struct Case {
    std::string args;
    int status;
    const char* text;  // expected in stdout for 0, in stderr otherwise
  } cases[] = {
      {"product --init " + d + "/mine.ini", 0, "wrote"},
      {"product --init " + d + "/mine.ini", 8, "exists; it is left as it is"},
      {"product " + d + "/mine.ini", 0, "records the version as HKLM\\SOFTWARE\\Your Company\\Your Game\\1.1"},
      {"product " + d + "/bad.ini", 7, "bad.ini:1: title is one registry key name"},
      {"product " + d + "/bad.ini", 7, "bad.ini:2: version '2' would be recorded as '2.0'"},
      {"product " + d + "/absent.ini", 7, "absent.ini: cannot be read"},
      {"product", 2, "one product file"},
      {"product " + d + "/no-icon.ini", 7, "absent.ico is not a file"},
      {"package --launcher " + d + "/none.exe --patch " + d + "/none.vxp --out " + d + "/u.exe --product " + d +
           "/bad.ini",
       7, "the product file is refused"},
      {"build --old " + d + "/old --new " + d + "/new --launcher " + d + "/none.exe --exe " + d + "/u.exe --product " +
           d + "/bad.ini",
       7, "bad.ini:2: version"},
      {"build --old " + d + "/old --new " + d + "/new --out " + d + "/p.vxp --product " + d + "/mine.ini", 2,
       "--product goes with --exe"},
      {"help product", 0, "Usage: patchkit product --init FILE"},
  };
  for (const Case& c : cases) {
    Outcome r = patchkit(temp, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_TRUE(contains(c.status == 0 ? r.out : r.err, c.text)) << c.args << ": " << r.out << r.err;
  }
  // Refused before the build: no patch was left behind.
  EXPECT_FALSE(std::filesystem::exists(temp / "u.exe.patch"));
  // This name belongs to the row that gives --product without --exe, a usage error that must also
  // stop before any output.
  EXPECT_FALSE(std::filesystem::exists(temp / "p.vxp"));
}

// One build with each simple kind of change, then info on the result. It checks the text meant for
// people; the JSON form has its own tests.
TEST(PatchkitCli, BuildThenInfo) {
  TempFolder temp;
  writeFile(temp / "v1/game.exe", noise(5000, 1));
  writeFile(temp / "v1/data/old.dat", "old");
  // The same noise arguments give the same 5000 bytes, so game.exe differs from v1 only by the
  // seven bytes added at its end.
  writeFile(temp / "v2/game.exe", noise(5000, 1) + "patched");
  writeFile(temp / "v2/data/new.dat", "new");
  Outcome built = patchkit(temp, "build --old " + (temp / "v1").string() + " --new " + (temp / "v2").string() +
                                     " --out " + (temp / "u.vxp").string());
  ASSERT_EQ(built.status, 0) << built.err;
  // Folders count as well: the one unchanged path is data, which both releases have. game.exe is
  // changed, new.dat added and old.dat removed.
  EXPECT_TRUE(contains(built.out, "from v1 to v2: 1 changed, 1 added, 1 removed, 1 unchanged")) << built.out;
  EXPECT_EQ(built.err, "");  // no progress bar when stderr is no terminal

  Outcome info = patchkit(temp, "info --files " + (temp / "u.vxp").string());
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(contains(info.out, "every checksum matches")) << info.out;
  EXPECT_TRUE(contains(info.out, "new release v2: 2 files")) << info.out;
  // 5000 bytes of noise and the seven of "patched" make 5007.
  EXPECT_TRUE(contains(info.out, "game.exe (file, 5007 bytes")) << info.out;
  EXPECT_TRUE(contains(info.out, "from 1: changed, delta 0")) << info.out;  // one delta makes both files
  // The newline in the expected text ends the list of files read, so the delta reads game.exe and
  // not old.dat.
  EXPECT_TRUE(contains(info.out, "reading game.exe\n")) << info.out;
}

// On a terminal the same build draws a progress bar on stderr (util-linux `script` gives it one).
TEST(PatchkitCli, ProgressBarOnATerminalOnly) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) here";
  TempFolder temp;
  writeFile(temp / "v1/big.bin", noise(200000, 7));
  // Half of the new file is known from v1 and half is new, so the encoder has both matching and
  // fresh data to work through.
  writeFile(temp / "v2/big.bin", noise(100000, 7) + noise(100000, 8));
  std::string build = std::string(PATCHKIT_EXE) + " build --old " + (temp / "v1").string() + " --new " +
                      (temp / "v2").string() + " --out " + (temp / "u.vxp").string();
  // `-e` makes script return the build's own exit status; without it a failed build could pass the
  // status check. The terminal joins both streams, so the bar drawn on stderr turns up in `out`.
  Outcome onTerminal = shell(temp, "script -qec '" + build + "' /dev/null");
  EXPECT_EQ(onTerminal.status, 0) << onTerminal.err;
  EXPECT_TRUE(contains(onTerminal.out, "encoding")) << onTerminal.out;
  EXPECT_TRUE(contains(onTerminal.out, "100.0%")) << onTerminal.out;
  EXPECT_TRUE(contains(onTerminal.out, "wrote ")) << onTerminal.out;
}

// Separates a file that cannot be opened, status 1, from one that opens but is no sound patch,
// status 3.
TEST(PatchkitCli, InfoOnBadInput) {
  TempFolder temp;
  writeFile(temp / "v1/a", "a");
  writeFile(temp / "v2/a", "b");
  ASSERT_EQ(patchkit(temp, "build --old " + (temp / "v1").string() + " --new " + (temp / "v2").string() + " --out " +
                               (temp / "u.vxp").string())
                .status,
            0);
  std::string good = readFile(temp / "u.vxp");
  std::string flipped = good;
  // One flipped bit in the middle keeps the length, so this copy has to be reported as corrupt and
  // not as truncated.
  flipped[flipped.size() / 2] ^= 0x20;
  writeFile(temp / "flipped.vxp", flipped);
  // Losing just the last byte is enough to be told apart from other damage and reported as
  // truncated.
  writeFile(temp / "cut.vxp", good.substr(0, good.size() - 1));
  writeFile(temp / "text.vxp", "just some text");
  struct Case {
    const char* file;
    int status;
    const char* text;
  } cases[] = {
      {"flipped.vxp", 3, "corrupt patch"},
      {"cut.vxp", 3, "truncated patch"},
      {"text.vxp", 3, "not a patch"},
      {"missing.vxp", 1, "cannot open"},
  };
  for (const Case& c : cases) {
    Outcome r = patchkit(temp, "info " + (temp / c.file).string());
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_TRUE(contains(r.err, c.text)) << c.file << ": " << r.err;
  }
}

// The arguments are well formed but the old folder is never made, so this is a failure of the run,
// status 1, and not a usage error, status 2.
TEST(PatchkitCli, BuildFailureExitsOne) {
  TempFolder temp;
  writeFile(temp / "v2/a", "b");
  Outcome r = patchkit(temp, "build --old " + (temp / "none").string() + " --new " + (temp / "v2").string() +
                                 " --out " + (temp / "u.vxp").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "is not a folder")) << r.err;
}

// The order of `olds` sets the release numbers: {"v1", "v2"} makes v1 release 1 and v2 release 2.
// The output is the same u.vxp for each call, so a second build in one test has to add --force.
// Paths are not quoted for the shell.
std::string buildArgs(const TempFolder& temp, const std::vector<std::string>& olds, const std::string& newer) {
  std::string args = "build";
  for (const std::string& o : olds) args += " --old " + (temp / o).string();
  return args + " --new " + (temp / newer).string() + " --out " + (temp / "u.vxp").string();
}

// Two old releases, each verified, applied and verified again through the program.
TEST(PatchkitCli, VerifyAndApplyEachOldRelease) {
  TempFolder temp;
  // t1 and t2 get the contents of v1 and v2 and are the folders that are updated; v1 and v2 only
  // serve as inputs to the build.
  for (const char* base : {"v1", "v2", "t1", "t2"}) {
    // The second character of the name tells which release's contents to write: "t2" gets those of
    // v2.
    bool second = base[1] == '2';
    writeFile(temp / (std::string(base) + "/game.exe"), noise(8000, 1) + (second ? "fix" : ""));
    writeFile(temp / (std::string(base) + "/data/level.dat"), second ? "level two" : "level one");
  }
  // Written to both v1 and t1, as t1 would otherwise not match release 1. v3 lacks the file, so
  // updating t1 has to delete it, while t2 never had it.
  writeFile(temp / "v1/data/only-in-1.txt", "x");
  writeFile(temp / "t1/data/only-in-1.txt", "x");
  writeFile(temp / "v3/game.exe", noise(8000, 1) + "fix and more");
  writeFile(temp / "v3/data/level.dat", "level three");
  // An empty folder, which no file path in the new release would bring along.
  fs::create_directories(temp / "v3/saves");
  ASSERT_EQ(patchkit(temp, buildArgs(temp, {"v1", "v2"}, "v3")).status, 0);
  std::string patch = (temp / "u.vxp").string();
  for (const char* target : {"t1", "t2"}) {
    SCOPED_TRACE(target);
    std::string folder = (temp / target).string();
    Outcome before = patchkit(temp, "verify " + patch + " " + folder);
    EXPECT_EQ(before.status, target[1] == '1' ? 11 : 12) << before.err;  // 10 + the old release's number
    EXPECT_TRUE(contains(before.out, std::string("is old release ") + (target[1] == '1' ? "1 (v1)" : "2 (v2)")))
        << before.out;
    // A folder recognised as an old release still gets its differences from the new one listed.
    EXPECT_TRUE(contains(before.out, "  game.exe: ")) << before.out;
    Outcome applied = patchkit(temp, "apply " + patch + " " + folder);
    ASSERT_EQ(applied.status, 0) << applied.err;
    // Compares the whole tree, so a leftover old file fails the test as surely as a wrong content
    // does.
    EXPECT_EQ(readTree(temp / target), readTree(temp / "v3"));
    Outcome after = patchkit(temp, "verify " + patch + " " + folder);
    EXPECT_EQ(after.status, 0);
    EXPECT_TRUE(contains(after.out, "is the new release (v3)")) << after.out;
    Outcome again = patchkit(temp, "apply " + patch + " " + folder);  // a second run is harmless
    EXPECT_EQ(again.status, 0) << again.err;
    // The second run finds the new release in place and must leave the tree as the first one made
    // it.
    EXPECT_EQ(readTree(temp / target), readTree(temp / "v3"));
  }
}

// Goes through the refusals of apply one by one: an unknown file, a damaged patch, a missing
// folder and a missing operand. It then shows how far --keep-going gets when files share a delta
// and when they do not.
TEST(PatchkitCli, ApplyRefusalsChangeNothing) {
  TempFolder temp;
  writeFile(temp / "v1/a.txt", "one");
  writeFile(temp / "v1/b.txt", "bee");
  writeFile(temp / "v2/a.txt", "two");
  writeFile(temp / "v2/b.txt", "bee, changed");
  ASSERT_EQ(patchkit(temp, buildArgs(temp, {"v1"}, "v2")).status, 0);
  std::string good = readFile(temp / "u.vxp");
  std::string bad = good;
  bad[bad.size() - 60] ^= 1;  // inside the last blob
  writeFile(temp / "bad.vxp", bad);

  // a.txt is as in the old release and b.txt is unknown to the patch, so only one of the two files
  // is out of place.
  writeFile(temp / "strange/a.txt", "one");
  writeFile(temp / "strange/b.txt", "a content no release had");
  auto strangeBefore = readTree(temp / "strange");
  // Without --keep-going a single unknown file stops the whole run with status 4, and even a.txt,
  // which is as expected, is not updated.
  Outcome stopped = patchkit(temp, "apply " + (temp / "u.vxp").string() + " " + (temp / "strange").string());
  EXPECT_EQ(stopped.status, 4) << stopped.err;
  // a.txt and b.txt are made by one delta, which reads the old b.txt: the first warning is a.txt's.
  EXPECT_TRUE(contains(stopped.err, "warning wpt0037: a.txt")) << stopped.err;
  EXPECT_EQ(readTree(temp / "strange"), strangeBefore);
  // verify agrees with apply on the status and names b.txt as the file that matches no release.
  Outcome verdict = patchkit(temp, "verify " + (temp / "u.vxp").string() + " " + (temp / "strange").string());
  EXPECT_EQ(verdict.status, 4);
  EXPECT_TRUE(contains(verdict.out, "none of the patch's releases")) << verdict.out;
  EXPECT_TRUE(contains(verdict.out, "  b.txt: unknown to the patch")) << verdict.out;

  // The delta cannot be decoded without the old b.txt, so a.txt stays as it is too.
  {
    // Makes sure that the default build put both files into one delta. The expectations before and
    // after this block rest on it, so a change in how files are grouped shows up here first.
    vxpatch::FileByteSource patch(temp / "u.vxp");
    EXPECT_EQ(vxpatch::PatchReader(patch).manifest().blobs.size(), 1u);
  }
  Outcome kept = patchkit(temp, "apply --keep-going " + (temp / "u.vxp").string() + " " + (temp / "strange").string());
  // With --keep-going, leaving files as they are counts as success, even when no file could be
  // updated.
  EXPECT_EQ(kept.status, 0) << kept.err;
  // Names b.txt itself with wpt0036, the file with unknown content. The warning expected from the
  // stopped run was wpt0037, for a.txt, which only suffers from sharing the delta.
  EXPECT_TRUE(contains(kept.err, "warning wpt0036: b.txt")) << kept.err;
  EXPECT_EQ(readFile(temp / "strange/a.txt"), "one");
  EXPECT_EQ(readFile(temp / "strange/b.txt"), "a content no release had");

  // An exact copy of the old release, so the damaged patch is the only reason left for the next
  // run to fail.
  writeFile(temp / "t1/a.txt", "one");
  writeFile(temp / "t1/b.txt", "bee");
  auto t1Before = readTree(temp / "t1");
  Outcome corrupt = patchkit(temp, "apply " + (temp / "bad.vxp").string() + " " + (temp / "t1").string());
  EXPECT_EQ(corrupt.status, 3) << corrupt.err;
  EXPECT_EQ(readTree(temp / "t1"), t1Before);
  // A folder that does not exist gives status 1; leaving the operand out, as the next run does,
  // gives 2.
  Outcome noFolder = patchkit(temp, "apply " + (temp / "u.vxp").string() + " " + (temp / "nowhere").string());
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_EQ(patchkit(temp, "apply " + (temp / "u.vxp").string()).status, 2);

  // With one delta per file, a.txt is made on its own.
  ASSERT_EQ(patchkit(temp, buildArgs(temp, {"v1"}, "v2") + " --separate-deltas --force").status, 0);
  // The same two contents as in the folder strange, so the different result comes from the
  // separate deltas alone.
  writeFile(temp / "apart/a.txt", "one");
  writeFile(temp / "apart/b.txt", "a content no release had");
  Outcome apart = patchkit(temp, "apply --keep-going " + (temp / "u.vxp").string() + " " + (temp / "apart").string());
  EXPECT_EQ(apart.status, 0) << apart.err;
  // a.txt now has a delta that does not need b.txt, so it is updated while b.txt is still left
  // alone.
  EXPECT_EQ(readFile(temp / "apart/a.txt"), "two");
  EXPECT_EQ(readFile(temp / "apart/b.txt"), "a content no release had");
}

// Every command that reads a patch refuses the same hostile patches with the same reason, and an
// empty patch tells no folder apart.
vxpatch::Entry folder(const std::string& path) {
  vxpatch::Entry e;
  e.path = path;
  e.newKind = vxpatch::NodeKind::Directory;
  // One old state and one release entry, to agree with the single old release that manifestOf
  // declares. An entry that did not fit the manifest could be refused for that instead of for the
  // fault under test.
  e.oldStates.resize(1);
  e.releaseStates = {0};
  return e;
}

// A manifest with one old and one new release and ordinary labels. Tests change one thing in it,
// so the reason for a refusal is clear.
vxpatch::Manifest manifestOf(std::vector<vxpatch::Entry> entries) {
  vxpatch::Manifest m;
  m.oldReleases = {"1.0"};
  m.newRelease = "2.0";
  m.entries = std::move(entries);
  return m;
}

// Encodes and seals the manifest directly, without the build command, which refuses bad labels
// itself and so could not produce such files.
void writeSealed(const TempFolder& temp, const std::string& name, const vxpatch::Manifest& m) {
  std::vector<uint8_t> bytes = vxpatch::testing::sealPatch(vxpatch::encodeManifest(m), {});
  writeFile(temp / name, std::string(bytes.begin(), bytes.end()));
}

// Each patch is well sealed but holds a name or label that must be refused. The three commands
// have to agree on status 3 and on the reason, so a check present in only one of them is not
// enough.
TEST(PatchkitCli, EveryCommandRefusesAHostilePatchAlike) {
  vxpatch::Manifest c1Label = manifestOf({folder("data")});
  // The two bytes are valid UTF-8 for U+009B, a C1 control character, so the label is refused for
  // what it contains and not for its encoding.
  c1Label.oldReleases[0] = "1.0\xC2\x9B";
  vxpatch::Manifest badUtf8 = manifestOf({folder("data")});
  // C3 starts a two-byte character and nothing follows it, so the encoding itself is broken.
  badUtf8.newRelease = "2.0\xC3";
  // The reserved names are spelled in different letter case from row to row, so the check has to
  // ignore case.
  struct Case {
    const char* what;
    vxpatch::Manifest manifest;
    const char* reason;
  } cases[] = {
      {"work folder", manifestOf({folder(".VxUpdate-Work"), folder("data")}), "a name the updater keeps for itself"},
      {"work folder below", manifestOf({folder(".vxupdate-work"), folder(".vxupdate-work/x")}),
       "a name the updater keeps for itself"},
      {"lock file", manifestOf({folder(".VXUPDATE-LOCK"), folder("data")}), "a name the updater keeps for itself"},
      {"C1 control in a label", c1Label, "a release label with a control character"},
      {"invalid UTF-8 in a label", badUtf8, "a release label with invalid UTF-8"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    // The folder exists, so verify and apply cannot stop with status 1 for a missing one before
    // they judge the patch.
    fs::create_directories(temp / "game");
    writeSealed(temp, "p.vxp", c.manifest);
    std::string patch = (temp / "p.vxp").string(), game = (temp / "game").string();
    for (const std::string& command :
         {"info " + patch, "verify " + patch + " " + game, "apply " + patch + " " + game}) {
      Outcome r = patchkit(temp, command);
      EXPECT_EQ(r.status, 3) << c.what << ": " << command << ": " << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << command << ": " << r.err;
    }
  }
}

// With no entries, no path of a folder can contradict the patch, so a plain comparison would find
// that every folder fits. The verdict has to be status 4 with a reason of its own.
TEST(PatchkitCli, AnEmptyPatchHasNothingToCompare) {
  TempFolder temp;
  std::ostringstream out;
  vxpatch::writePatch(
      manifestOf({}), [](uint32_t, vxcodec::OutputStream&) {}, out);
  writeFile(temp / "empty.vxp", out.str());
  // A folder that plainly has nothing to do with the patch; calling it up to date would be wrong.
  writeFile(temp / "any/passwd", "root:x:0:0");
  Outcome r = patchkit(temp, "verify " + (temp / "empty.vxp").string() + " " + (temp / "any").string());
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.out.find("nothing to compare"), std::string::npos) << r.out;
  // Checked apart from the status, since the output must not claim a match beside the right
  // reason.
  EXPECT_EQ(r.out.find("is the new release"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vxtest
