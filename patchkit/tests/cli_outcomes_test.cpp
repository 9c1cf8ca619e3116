// Every documented outcome of every patchkit command, with its exit code, in one table; then what
// the refused and failed runs left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include "cli_runner.h"
#include "patchformat/container_layout.h"
#include "packaging/tests/minimal_pe_image.h"
#include "tests/support/noise.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;

// The releases share 8000 bytes of noise in game.exe and differ in what follows and in level.dat.
// With `onlyOld` the folder also gets a file that v3 lacks, so an update to v3 has a file to
// remove.
void makeRelease(const TempFolder& temp, const std::string& name, const std::string& level, bool onlyOld) {
  writeFile(temp / (name + "/game.exe"), noise(8000, 1) + level);
  writeFile(temp / (name + "/data/level.dat"), level);
  if (onlyOld) writeFile(temp / (name + "/data/only-old.txt"), "x");
}

// `@` in a line stands for the patchkit program; lines run in the test's folder.
struct Case {
  const char* what;
  // Must hold an `@`, and only the first one is replaced.
  std::string line;
  int status;
  std::string text;          // printed on stdout or stderr
  std::string notText = "";  // printed on neither
};

// Runs the rows of one table in one shared folder, in order. Later rows use what earlier ones
// made, so moving or removing a row can break others.
TEST(PatchkitOutcomes, EveryDocumentedExitCode) {
  TempFolder temp;
  makeRelease(temp, "v1", "one", true);
  makeRelease(temp, "v2", "two", true);
  makeRelease(temp, "v3", "three", false);
  // The limit is 100 blocks: 51200 bytes at 512 a block, or 102400 at 1024. Both are below 200000,
  // while game.exe with its 8005 bytes fits, so the run gets some way before it fails.
  writeFile(temp / "v3/z.pak", noise(200000, 3));  // made last, and larger than the write limit below
  // Copies of v1 to apply patches to, so that v1 itself stays a clean input. t1 goes through the
  // failing runs, t2 through the successful ones.
  for (const char* copy : {"t1", "t2"}) makeRelease(temp, copy, "one", true);
  makeRelease(temp, "strange", "one", true);
  // The new release except for one pack, so the only file left to update is one the patch does not
  // know.
  makeRelease(temp, "almost", "three", false);
  writeFile(temp / "almost/z.pak", "a pack changed by hand");
  writeFile(temp / "strange/data/level.dat", "a level no release had");
  writeFile(temp / (std::string("odd/bad\xff") + "name"), "x");
  writeFile(temp / "locked/data/closed/file", "x");
  writeFile(temp / "sealed/data/secret.dat", "x");
  // A second way to reach v1. Rows use it to check that an input is recognised by the folder it
  // is, not by how its path is spelled.
  fs::create_directory_symlink(temp / "v1", temp / "link-to-v1");
  const Bytes image = MakeImage();
  writeFile(temp / "L.exe", std::string(image.begin(), image.end()));
  // The rows that need an existing output, a patch to package or a patch to inspect rely on this
  // one; the patch for two old releases comes from a row of the table.
  ASSERT_EQ(patchkit(temp, "build --old " + shellWord(temp / "v1") + " --new " + shellWord(temp / "v3") + " --out " +
                               shellWord(temp / "u.vxp"))
                .status,
            0);
  std::string damaged = readFile(temp / "u.vxp");
  // Flips one bit near the end and keeps the length, so the file is damaged without being cut
  // short.
  damaged[damaged.size() - 60] ^= 1;
  writeFile(temp / "bad.vxp", damaged);
  // The modes are taken away only now, after the files inside have been written.
  fs::permissions(temp / "locked/data/closed", fs::perms::none);
  fs::permissions(temp / "sealed/data/secret.dat", fs::perms::none);
  // Root reads any folder: the unreadable one is read as nobody.
  const std::string unprivileged = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Taken before any row runs, to be compared after the last one.
  auto v1Before = readTree(temp / "v1"), t1Before = readTree(temp / "t1"), strangeBefore = readTree(temp / "strange");

  // u2.vxp comes from the second row and serves all the verify and most of the apply rows. P.exe
  // has to be packaged before it can be refused as existing or read by info. The failing runs on
  // t1 must each leave it old for the next, and t2 is updated once before it can be up to date.
  const Case cases[] = {
      {"version", "@ --version", 0,
       "patchkit 1.1.0 (patch format " + std::to_string(vxpatch::layout::kFormatVersion) + ")"},
      {"build", "@ build --old v1 --old v2 --new v3 --out u2.vxp", 0, "wrote u2.vxp: "},
      {"build, usage", "@ build --old v1 --new v3", 2, "--out is required"},
      {"build, labels", "@ build --old v1 --old v2 --label x --new v3 --out w.vxp", 2, "--label once for each --old"},
      {"build, no folder", "@ build --old none --new v3 --out x.vxp", 1, "'none' is not a folder"},
      {"build, name not UTF-8", "@ build --old v1 --new odd --out x.vxp", 1, "'bad\\xFFname' in 'odd': invalid UTF-8"},
      {"build, unreadable folder", unprivileged + "@ build --old v1 --new locked --out x.vxp", 1,
       "cannot read the folder 'data/closed' in 'locked': Permission denied"},
      {"build, unreadable file", unprivileged + "@ build --old v1 --new sealed --out x.vxp", 1,
       "cannot open 'data/secret.dat' in 'sealed'"},
      {"build, output in an input", "@ build --old v1 --new v3 --out v1/data/level.dat --force", 8,
       "the output 'v1/data/level.dat' is inside the input 'v1'"},
      {"build, output through a link", "@ build --old v1 --new v3 --out link-to-v1/x.vxp", 8, "inside the input 'v1'"},
      {"build, output exists", "@ build --old v1 --new v3 --out u.vxp", 8, "'u.vxp' already exists; add --force"},
      {"build, output replaced", "@ build --old v1 --new v3 --out u.vxp --force", 0, "wrote u.vxp"},
      {"build, one old twice", "@ build --old v1 --old link-to-v1 --new v3 --out y.vxp", 8,
       "'v1' and 'link-to-v1' are the same old release folder"},
      {"build, old is new", "@ build --old v1 --new ./v1/ --out y.vxp", 8, "as an old release and as the new one"},
      {"build, exe is the launcher", "@ build --old v1 --new v3 --launcher L.exe --exe L.exe --force", 8,
       "the output 'L.exe' is the input 'L.exe'"},
      {"build, exe only", "@ build --old v1 --new v3 --launcher L.exe --exe U.exe", 0,
       "made the patch: ", "U.exe.patch"},
      {"package", "@ package --launcher L.exe --patch u.vxp --out P.exe", 0, "wrote P.exe: "},
      {"package, output exists", "@ package --launcher L.exe --patch u.vxp --out P.exe", 8, "already exists"},
      {"package, output is the patch", "@ package --launcher L.exe --patch u.vxp --out u.vxp --force", 8,
       "is the input 'u.vxp'"},
      {"package, damaged patch", "@ package --launcher L.exe --patch bad.vxp --out Q.exe", 3, "bad.vxp: corrupt patch"},
      {"info", "@ info u.vxp", 0, "every checksum matches"},
      {"info, in an .exe", "@ info P.exe", 0, "behind an executable image"},
      {"info, damaged", "@ info bad.vxp", 3, "bad.vxp: corrupt patch"},
      {"info, no file", "@ info none.vxp", 1, "cannot open"},
      {"verify, new release", "@ verify u2.vxp v3", 0, "v3 is the new release (v3)"},
      {"verify, old release 1", "@ verify u2.vxp v1", 11, "z.pak: not there, as in old release 1 (v1), 2 (v2)"},
      {"verify, old release 2", "@ verify u2.vxp v2", 12, "v2 is old release 2 (v2)"},
      {"verify, neither", "@ verify u2.vxp strange", 4, "none of the patch's releases"},
      {"verify, damaged", "@ verify bad.vxp v1", 3, "corrupt patch"},
      {"verify, no folder", "@ verify u2.vxp nowhere", 1, "no such folder"},
      {"verify, usage", "@ verify u2.vxp", 2, "a patch file and a folder"},
      {"apply, unknown file", "@ apply u2.vxp strange", 4, "warning wpt0036: data/level.dat"},
      {"apply, damaged", "@ apply bad.vxp t1", 3, "damaged"},
      // A write limit the last new file exceeds: the run fails in its transaction and undoes it.
      {"apply, rolled back", "(trap '' XFSZ; ulimit -f 100; exec @ apply u2.vxp t1)", 5,
       "the folder is as it was before"},
      // flock(1) holds the folder's update lock as a running update does.
      {"apply, another update running", "flock t1 @ apply u2.vxp t1", 9,
       "another update of this game folder is running"},
      {"apply", "@ apply u2.vxp t2", 0, "t2: updated, "},
      {"apply, up to date", "@ apply u2.vxp t2", 0, "t2: already up to date"},
      {"apply, only unknown files", "@ apply --keep-going u2.vxp almost", 0,
       "almost: nothing changed; files left as they are: 1"},
      {"apply, no folder", "@ apply u2.vxp nowhere", 1, "no such folder"},
      {"apply, usage", "@ apply u2.vxp", 2, "a patch file and a folder"},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    line.replace(line.find('@'), 1, PATCHKIT_EXE);
    // Running inside the folder lets the rows use short relative names, and the messages are
    // expected to repeat them as given, such as 'v1'.
    Outcome r = shell(temp, "cd " + shellWord(temp.path()) + " && " + line);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.out << r.err;
    // Searches both streams together, so a row does not say which stream its text belongs to.
    EXPECT_TRUE(contains(r.out + r.err, c.text)) << c.what << ": " << r.out << r.err;
    if (!c.notText.empty()) {
      EXPECT_FALSE(contains(r.out + r.err, c.notText)) << c.what << ": " << r.out << r.err;
    }
  }
  // Without read and search permission an ordinary user could not empty this folder, and the
  // test's tree could not be removed. The unreadable file needs no such step, as deleting a file
  // depends on its folder's mode.
  fs::permissions(temp / "locked/data/closed", fs::perms::owner_all);

  // v1 was named as the place of an output twice, once with --force and once through the link.
  EXPECT_EQ(readTree(temp / "v1"), v1Before);
  // t1 met a damaged patch, a run undone halfway and a held lock, and has to come out of all three
  // unchanged.
  EXPECT_EQ(readTree(temp / "t1"), t1Before);
  EXPECT_EQ(readTree(temp / "strange"), strangeBefore);
  // The applied folder equals v3 as a whole, so data/only-old.txt is gone and z.pak has arrived.
  EXPECT_EQ(readTree(temp / "t2"), readTree(temp / "v3"));
  // One row named the launcher as its own output, with --force.
  EXPECT_EQ(readFile(temp / "L.exe"), std::string(image.begin(), image.end()));
  // Outputs of refused runs, the patch that an .exe-only build makes on its way, and the spool
  // folders of builds that succeeded.
  for (const char* gone : {"U.exe.patch", "x.vxp", "y.vxp", "Q.exe", "u.vxp.blobs", "U.exe.patch.blobs"})
    EXPECT_FALSE(fs::exists(temp / gone)) << gone;
  EXPECT_TRUE(fs::exists(temp / "U.exe"));
}

// "A failed run leaves the old file or nothing": with --force and no --out, the patch file beside
// the .exe is the run's own only once it has been built.
TEST(PatchkitOutcomes, AFailedBuildLeavesTheFileItWouldHaveReplaced) {
  TempFolder temp;
  makeRelease(temp, "v3", "three", false);
  const Bytes image = MakeImage();
  writeFile(temp / "L.exe", std::string(image.begin(), image.end()));
  // With no --out, the build's patch would go to this path, and --force would allow it to replace
  // the file.
  writeFile(temp / "G.exe.patch", "kept by its owner");
  // The old folder does not exist, so the run fails before a patch is built. Cleaning up by path
  // alone would delete the owner's file here.
  Outcome r =
      patchkit(temp, "build --old " + shellWord(temp / "none") + " --new " + shellWord(temp / "v3") + " --launcher " +
                         shellWord(temp / "L.exe") + " --exe " + shellWord(temp / "G.exe") + " --force");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "is not a folder")) << r.err;
  EXPECT_EQ(readFile(temp / "G.exe.patch"), "kept by its owner");
  EXPECT_FALSE(fs::exists(temp / "G.exe"));
}

}  // namespace
}  // namespace vxtest
