// Every command that reads a patch refuses the same hostile patches with the same reason, and an
// empty patch is told apart from every folder by none of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

#include "patchformat/manifest_codec.h"
#include "patchformat/patch_writer.h"
#include "patchformat/tests/sealed_patch.h"
#include "temp_tree.h"

namespace vxtest {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// The arguments go through the shell as they are, so the paths in them must hold no spaces or
// shell characters. Each run overwrites the stdout and stderr files in `dir`.
Outcome patchkit(const TempTree& dir, const std::string& args) {
  std::string command = std::string(PATCHKIT_EXE) + " " + args + " >" + (dir / "stdout").string() + " 2>" +
                        (dir / "stderr").string();
  int raw = std::system(command.c_str());
  // A command ended by a signal gives -1, which matches none of the exit codes expected below, so
  // a crash cannot pass for a refusal.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / "stdout"), readFile(dir / "stderr")};
}

// One old state and one release index, to go with the single old release that manifestOf names.
vxpatch::Entry folder(const std::string& path) {
  vxpatch::Entry e;
  e.path = path;
  e.newKind = vxpatch::NodeKind::Directory;
  e.oldStates.resize(1);
  e.releaseStates = {0};
  return e;
}

vxpatch::Manifest manifestOf(std::vector<vxpatch::Entry> entries) {
  vxpatch::Manifest m;
  m.oldReleases = {"1.0"};
  m.newRelease = "2.0";
  m.entries = std::move(entries);
  return m;
}

// Encodes the manifest directly instead of going through writePatch, so that a manifest made to be
// refused still reaches the command as a sealed file.
void writeSealed(const TempTree& dir, const std::string& name, const vxpatch::Manifest& m) {
  std::vector<uint8_t> bytes = vxpatch::testing::sealPatch(vxpatch::encodeManifest(m), {});
  dir.file(name, std::string(bytes.begin(), bytes.end()));
}

TEST(HostilePatch, EveryCommandRefusesItAlike) {
  vxpatch::Manifest c1Label = manifestOf({folder("data")});
  // C2 9B is the valid UTF-8 form of U+009B, so a check of the encoding alone would let this label
  // through.
  c1Label.oldReleases[0] = "1.0\xC2\x9B";
  vxpatch::Manifest badUtf8 = manifestOf({folder("data")});
  // C3 opens a two-byte sequence, and the label ends before its second byte.
  badUtf8.newRelease = "2.0\xC3";
  struct Case {
    const char* what;
    vxpatch::Manifest manifest;
    const char* reason;
  } cases[] = {
      {"work folder", manifestOf({folder(".VxUpdate-Work"), folder("data")}), "the updater's own folder name"},
      {"work folder below", manifestOf({folder(".vxupdate-work"), folder(".vxupdate-work/x")}),
       "the updater's own folder name"},
      {"C1 control in a label", c1Label, "a release label with a control character"},
      {"invalid UTF-8 in a label", badUtf8, "a release label with invalid UTF-8"},
  };
  for (const Case& c : cases) {
    TempTree dir;
    dir.folder("game");
    writeSealed(dir, "p.vxp", c.manifest);
    std::string patch = (dir / "p.vxp").string(), game = (dir / "game").string();
    // The reason is checked beside the exit code, since a refusal for some other cause could also
    // give 3.
    for (const std::string& command : {"info " + patch, "verify " + patch + " " + game, "apply " + patch + " " + game}) {
      Outcome r = patchkit(dir, command);
      EXPECT_EQ(r.status, 3) << c.what << ": " << command << ": " << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << command << ": " << r.err;
    }
  }
}

// With no entries, nothing in a folder can contradict the patch, so a plain comparison would find
// that any folder matches. The command must exit with 4 and say so instead of reporting the new
// release.
TEST(HostilePatch, AnEmptyPatchHasNothingToCompare) {
  TempTree dir;
  std::ostringstream out;
  vxpatch::writePatch(manifestOf({}), [](uint32_t, vxcodec::OutputStream&) {}, out);
  dir.file("empty.vxp", out.str());
  dir.file("any/passwd", "root:x:0:0");
  Outcome r = patchkit(dir, "verify " + (dir / "empty.vxp").string() + " " + (dir / "any").string());
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.out.find("nothing to compare"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("is the new release"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vxtest
