// Folders the builder must refuse, with a message that names the problem, and no patch written.
#include <gtest/gtest.h>

#include "patchkit/build_error.h"
#include "patchkit/build_patch.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace vxtest {
namespace {

// The makers are plain function pointers, so a lambda in the table must capture nothing and reach
// the folders through its argument.
struct Refusal {
  const char* what;
  void (*makeOld)(const TempFolder&);
  void (*makeNew)(const TempFolder&);
  const char* message;  // a part of the error text
};

// `old` is a name inside the temporary folder and nothing is created here, so a test can pass one
// that does not exist.
vxbuild::BuildOptions optionsFor(const TempFolder& temp, const std::string& old) {
  vxbuild::BuildOptions options;
  options.oldFolders = {temp / old};
  options.newFolder = temp / "new";
  options.out = temp / "out.vxp";
  return options;
}

// Makes both folders before the case fills them, so a refusal comes from their content and not
// from a missing folder. Returns the text of the BuildError, or an empty string when the build
// succeeds; an exception of another type escapes to the test.
std::string buildError(const Refusal& r) {
  TempFolder temp;
  fs::create_directories(temp / "old");
  fs::create_directories(temp / "new");
  r.makeOld(temp);
  r.makeNew(temp);
  std::string message;
  try {
    vxbuild::buildPatch(optionsFor(temp, "old"));
  } catch (const vxbuild::BuildError& e) {
    message = e.what();
  }
  // Neither the patch nor any temporary file is left behind.
  for (auto& e : fs::directory_iterator(temp.path())) {
    // The patch path lies directly in the temporary folder, so this one level shows a patch or a
    // temporary file left beside it.
    std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "old" || name == "new") << r.what << " left " << name;
  }
  return message;
}

void nothing(const TempFolder&) {}

TEST(BuilderRefuses, FoldersAPatchCannotCarry) {
  const Refusal cases[] = {
      {"device name", nothing, [](const TempFolder& t) { writeFile(t / "new/data/NUL.txt", "x"); }, "device name"},
      {"device name in old", [](const TempFolder& t) { writeFile(t / "old/com1", "x"); }, nothing, "device name"},
      {"trailing dot", nothing, [](const TempFolder& t) { writeFile(t / "new/name.", "x"); }, "dot or blank"},
      {"trailing blank", nothing, [](const TempFolder& t) { fs::create_directories(t / "new/dir "); }, "dot or blank"},
      {"colon", nothing, [](const TempFolder& t) { writeFile(t / "new/a:stream", "x"); }, "colon"},
      {"backslash", nothing, [](const TempFolder& t) { writeFile(t / "new/a\\b", "x"); }, "backslash"},
      {"control character", nothing, [](const TempFolder& t) { writeFile(t / "new/bell\x07", "x"); }, "control"},
      {"invalid UTF-8", nothing, [](const TempFolder& t) { writeFile(t / "new/bad\xFF", "x"); }, "UTF-8"},
      {"case twins", nothing,
       [](const TempFolder& t) {
         // Both names exist at once only on a file system that tells case apart; elsewhere the
         // second write would land in the first file.
         writeFile(t / "new/Readme.txt", "x");
         writeFile(t / "new/README.TXT", "y");
       },
       "differ only in case"},
      {"renamed in case only", [](const TempFolder& t) { writeFile(t / "old/Data/x", "x"); },
       [](const TempFolder& t) { writeFile(t / "new/data/x", "x"); }, "differ only in case between releases"},
      {"fullwidth case twins", nothing,
       [](const TempFolder& t) {
         writeFile(t / "new/\xEF\xBC\xA1.txt", "x");  // fullwidth A
         writeFile(t / "new/\xEF\xBD\x81.txt", "y");  // fullwidth a
       },
       "differ only in case"},
      {"Armenian case twins", nothing,
       [](const TempFolder& t) {
         // U+0531 and U+0561, a capital and its small letter 48 code points apart where ASCII
         // pairs are 32 apart, so folding by the ASCII distance would miss them.
         writeFile(t / "new/\xD4\xB1", "x");
         writeFile(t / "new/\xD5\xA1", "y");
       },
       "differ only in case"},
      {"nothing from nothing", nothing, nothing, "would change nothing"},
      {"the updater's own folder", nothing, [](const TempFolder& t) { writeFile(t / "new/.VXUPDATE-work/x", "x"); },
       "reserved"},
      {"symbolic link", nothing,
       [](const TempFolder& t) {
         writeFile(t / "new/target", "x");
         // The target is relative to the link's own folder, so the link resolves to a real file
         // and is refused for being a link, not for dangling.
         fs::create_symlink("target", t / "new/link");
       },
       "link"},
  };
  for (const Refusal& r : cases) {
    std::string message = buildError(r);
    // An accepted build gives an empty message, which holds none of the expected texts, so it
    // fails here too.
    EXPECT_NE(message.find(r.message), std::string::npos) << r.what << ": '" << message << "'";
  }
}

// Its own error, so that the command line can tell it from a folder it could not read.
TEST(BuilderRefuses, NothingFromNothingWithItsOwnError) {
  TempFolder temp;
  fs::create_directories(temp / "old");
  fs::create_directories(temp / "new");
  // The table above gets this same error through a BuildError handler, so NothingToPatch has to
  // stay derived from BuildError.
  EXPECT_THROW(vxbuild::buildPatch(optionsFor(temp, "old")), vxbuild::NothingToPatch);
  EXPECT_FALSE(fs::exists(temp / "out.vxp"));
}

TEST(BuilderRefuses, MissingFolders) {
  TempFolder temp;
  // Only the new folder is made, which leaves the old one as the reason for the error.
  fs::create_directories(temp / "new");
  EXPECT_THROW(vxbuild::buildPatch(optionsFor(temp, "nowhere")), vxbuild::BuildError);
  EXPECT_FALSE(fs::exists(temp / "out.vxp"));
}

}  // namespace
}  // namespace vxtest
