// patchkit's --json output: the documented schema (docs/patchkit.md), exactly, and strings that
// stay valid JSON whatever bytes a path or a label holds.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli_runner.h"
#include "patchformat/container_layout.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;

// Builds one patch and reads it back through verify and info, comparing build and verify output as
// whole strings where possible. Keys, their order, null values and the final newline are therefore
// all fixed, and any change to the schema has to be repeated here.
TEST(PatchkitJson, BuildVerifyAndInfoWithAwkwardNames) {
  TempFolder temp;
  writeFile(temp / "v1/a.txt", "one");
  writeFile(temp / "v1/gone.txt", "gone");
  writeFile(temp / "v2/a.txt", "two");
  writeFile(temp / "v2/sub/new.txt", "new");
  // Quote, backslash, newline, tab, C0, DEL, C1, U+2028, an invalid byte and a character beyond the BMP.
  const std::string name = "o\"ut\\\n\t\x01\x7f\xc2\x85\xe2\x80\xa8\xff\xf0\x9f\x8e\xae.vxp";
  const std::string escaped = "o\\\"ut\\\\\\n\\t\\u0001\\u007f\\u0085\\u2028\\ufffd\xf0\x9f\x8e\xae.vxp";
  // Holds a dash outside ASCII, quotes and backslashes but no control character, since the build
  // refuses labels that have one. Only the quotes and backslashes change in the JSON form; the
  // dash stays as its three bytes.
  const std::string label = "Version 1 \xe2\x80\x94 \"beta\" C:\\games";
  const std::string labelJson = "Version 1 \xe2\x80\x94 \\\"beta\\\" C:\\\\games";
  const fs::path out = temp / name;
  // The name holds a newline, a quote and a backslash, so the line only survives the shell because
  // shellWord quotes it.
  Outcome built = patchkit(temp, "build --json --old " + shellWord(temp / "v1") + " --label " + shellWord(label) +
                                     " --new " + shellWord(temp / "v2") + " --new-label 2.0 --out " + shellWord(out));
  ASSERT_EQ(built.status, 0) << built.err;
  // The four paths are a.txt (patch), gone.txt (remove), sub (makeFolder) and sub/new.txt (add),
  // which gives each of those counts its 1. No .exe was asked for, so both of its fields are null.
  EXPECT_EQ(built.out, "{\"patch\":\"" + temp.path().string() + "/" + escaped +
                           "\",\"patchBytes\":" + std::to_string(fs::file_size(out)) +
                           ",\"exe\":null,\"exeBytes\":null,\"deltas\":1,\"paths\":4,\"newRelease\":\"2.0\","
                           "\"oldReleases\":[{\"index\":1,\"label\":\"" +
                           labelJson +
                           "\",\"changes\":{\"keep\":0,\"patch\":1,\"add\":1,\"remove\":1,\"makeFolder\":1,"
                           "\"removeFolder\":0,\"fileToFolder\":0,\"folderToFile\":0}}]}\n");

  // The folder is old release 1, so the status is 10 + 1 = 11. Paths that only the new release has
  // are listed too: their absence is what marks the folder as old.
  Outcome verdict = patchkit(temp, "verify --json " + shellWord(out) + " " + shellWord(temp / "v1"));
  EXPECT_EQ(verdict.status, 11) << verdict.err;
  EXPECT_EQ(verdict.out, "{\"verdict\":\"old\",\"newRelease\":\"2.0\",\"oldReleases\":[{\"index\":1,\"label\":\"" +
                             labelJson +
                             "\"}],\"differences\":["
                             "{\"path\":\"a.txt\",\"found\":\"old\",\"kind\":\"file\",\"releases\":[1]},"
                             "{\"path\":\"gone.txt\",\"found\":\"old\",\"kind\":\"file\",\"releases\":[1]},"
                             "{\"path\":\"sub\",\"found\":\"old\",\"kind\":\"absent\",\"releases\":[1]},"
                             "{\"path\":\"sub/new.txt\",\"found\":\"old\",\"kind\":\"absent\",\"releases\":[1]}],"
                             "\"keptFilesChanged\":false}\n");
  // This content is in neither release, so the same folder drops from status 11 to 4 and its list
  // of old releases becomes empty. Only the start of the output is compared.
  writeFile(temp / "v1/a.txt", "changed by hand");
  Outcome neither = patchkit(temp, "verify --json " + shellWord(out) + " " + shellWord(temp / "v1"));
  EXPECT_EQ(neither.status, 4);
  EXPECT_TRUE(contains(neither.out,
                       "{\"verdict\":\"neither\",\"newRelease\":\"2.0\",\"oldReleases\":[],"
                       "\"differences\":[{\"path\":\"a.txt\",\"found\":\"unknown\"},"))
      << neither.out;
  // The new release's own folder gives status 0 and an empty list of differences.
  Outcome isNew = patchkit(temp, "verify --json " + shellWord(out) + " " + shellWord(temp / "v2"));
  EXPECT_EQ(isNew.status, 0);
  EXPECT_EQ(isNew.out,
            "{\"verdict\":\"new\",\"newRelease\":\"2.0\",\"oldReleases\":[],\"differences\":[],"
            "\"keptFilesChanged\":false}\n");

  Outcome info = patchkit(temp, "info --json --files " + shellWord(out));
  ASSERT_EQ(info.status, 0) << info.err;
  // The new release has two files of three bytes, "two" and "new", hence 6 bytes, and one folder,
  // sub. The expected text stops before the size of the deltas, which depends on the encoder.
  EXPECT_TRUE(contains(info.out, "{\"format\":" + std::to_string(vxpatch::layout::kFormatVersion) +
                                     ",\"bytes\":" + std::to_string(fs::file_size(out)) +
                                     ",\"offset\":0,\"newRelease\":{\"label\":\"2.0\",\"files\":2,\"bytes\":6,"
                                     "\"unsizedFiles\":0,\"folders\":1},\"deltas\":{\"count\":1,\"bytes\":"))
      << info.out;
  EXPECT_TRUE(contains(info.out, "\"oldReleases\":[{\"index\":1,\"label\":\"" + labelJson + "\",\"changes\":{"))
      << info.out;
  // A removed file still has an entry: its kind is that of the new release, absent, and the change
  // is told for each old release.
  EXPECT_TRUE(contains(info.out,
                       "{\"path\":\"gone.txt\",\"kind\":\"absent\",\"from\":[{\"release\":1,"
                       "\"change\":\"remove\"}]}"))
      << info.out;
  EXPECT_TRUE(contains(info.out, "{\"path\":\"a.txt\",\"kind\":\"file\",\"bytes\":3,\"sha256\":\"")) << info.out;
  // The same text through a real JSON parser, where the machine has one.
  if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
    // The output goes through a file, so the shell never has to quote it. The parser must give
    // back the label exactly as it was passed to the build, and a.txt as the first path, with the
    // change "patch".
    writeFile(temp / "info.json", info.out);
    Outcome parsed = shell(temp,
                           "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                           "print(d[\"oldReleases\"][0][\"label\"], d[\"paths\"][0][\"from\"][0][\"change\"])' " +
                               shellWord(temp / "info.json"));
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, label + " patch\n");
  }
}

// Each bad label stops the build with a usage error, status 2. The two folders are valid and
// differ, so the label is the only thing left to refuse.
TEST(PatchkitJson, LabelsAreCheckedAsTheFormatWantsThem) {
  TempFolder temp;
  writeFile(temp / "v1/a", "1");
  writeFile(temp / "v2/a", "2");
  const std::string base = "build --old " + shellWord(temp / "v1") + " --new " + shellWord(temp / "v2") + " --out " +
                           shellWord(temp / "u.vxp") + " ";
  // In order: a tab, a C1 control character, a three-byte character cut after two bytes, and a
  // text refused for its length alone.
  for (const std::string& bad :
       {std::string("tab\there"), std::string("c1\xc2\x85"), std::string("cut\xe2\x80"), std::string(1025, 'x')}) {
    Outcome r = patchkit(temp, base + "--label " + shellWord(bad));
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_TRUE(contains(r.err, "a label")) << r.err;
  }
  // Checked once after all four runs, as they share one output path: none of them may have written
  // it.
  EXPECT_FALSE(fs::exists(temp / "u.vxp"));
}

}  // namespace
}  // namespace vxtest
