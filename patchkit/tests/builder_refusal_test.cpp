// Folders the builder must refuse, with a message that names the problem, and no patch written.
#include <gtest/gtest.h>

#include "patchkit/build_error.h"
#include "patchkit/build_patch.h"
#include "temp_tree.h"

namespace fs = std::filesystem;

namespace vxtest {
namespace {

struct Refusal {
  const char* what;
  void (*makeOld)(const TempTree&);
  void (*makeNew)(const TempTree&);
  const char* message;  // a part of the error text
};

vxbuild::BuildOptions optionsFor(const TempTree& dir, const std::string& old) {
  vxbuild::BuildOptions options;
  options.oldFolders = {dir / old};
  options.newFolder = dir / "new";
  options.out = dir / "out.vxp";
  return options;
}

std::string buildError(const Refusal& r) {
  TempTree dir;
  dir.folder("old");
  dir.folder("new");
  r.makeOld(dir);
  r.makeNew(dir);
  std::string message;
  try {
    vxbuild::buildPatch(optionsFor(dir, "old"));
  } catch (const vxbuild::BuildError& e) {
    message = e.what();
  }
  // Neither the patch nor any temporary file is left behind.
  for (auto& e : fs::directory_iterator(dir.root())) {
    std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "old" || name == "new") << r.what << " left " << name;
  }
  return message;
}

void nothing(const TempTree&) {}

TEST(BuilderRefuses, FoldersAPatchCannotCarry) {
  const Refusal cases[] = {
      {"device name", nothing, [](const TempTree& t) { t.file("new/data/NUL.txt", "x"); }, "device name"},
      {"device name in old", [](const TempTree& t) { t.file("old/com1", "x"); }, nothing, "device name"},
      {"trailing dot", nothing, [](const TempTree& t) { t.file("new/name.", "x"); }, "dot or blank"},
      {"trailing blank", nothing, [](const TempTree& t) { t.folder("new/dir "); }, "dot or blank"},
      {"colon", nothing, [](const TempTree& t) { t.file("new/a:stream", "x"); }, "colon"},
      {"backslash", nothing, [](const TempTree& t) { t.file("new/a\\b", "x"); }, "backslash"},
      {"control character", nothing, [](const TempTree& t) { t.file("new/bell\x07", "x"); }, "control"},
      {"invalid UTF-8", nothing, [](const TempTree& t) { t.file("new/bad\xFF", "x"); }, "UTF-8"},
      {"case twins", nothing,
       [](const TempTree& t) {
         t.file("new/Readme.txt", "x");
         t.file("new/README.TXT", "y");
       },
       "differ only in case"},
      {"renamed in case only", [](const TempTree& t) { t.file("old/Data/x", "x"); },
       [](const TempTree& t) { t.file("new/data/x", "x"); }, "differ only in case between releases"},
      {"fullwidth case twins", nothing,
       [](const TempTree& t) {
         t.file("new/\xEF\xBC\xA1.txt", "x");  // fullwidth A
         t.file("new/\xEF\xBD\x81.txt", "y");  // fullwidth a
       },
       "differ only in case"},
      {"Armenian case twins", nothing,
       [](const TempTree& t) {
         t.file("new/\xD4\xB1", "x");
         t.file("new/\xD5\xA1", "y");
       },
       "differ only in case"},
      {"nothing from nothing", nothing, nothing, "would change nothing"},
      {"the updater's own folder", nothing, [](const TempTree& t) { t.file("new/.VXUPDATE-work/x", "x"); }, "reserved"},
      {"symbolic link", nothing,
       [](const TempTree& t) {
         t.file("new/target", "x");
         fs::create_symlink("target", t / "new/link");
       },
       "link"},
  };
  for (const Refusal& r : cases) {
    std::string message = buildError(r);
    EXPECT_NE(message.find(r.message), std::string::npos) << r.what << ": '" << message << "'";
  }
}

// Its own error, so that the command line can tell it from a folder it could not read.
TEST(BuilderRefuses, NothingFromNothingWithItsOwnError) {
  TempTree dir;
  dir.folder("old");
  dir.folder("new");
  EXPECT_THROW(vxbuild::buildPatch(optionsFor(dir, "old")), vxbuild::NothingToPatch);
  EXPECT_FALSE(fs::exists(dir / "out.vxp"));
}

TEST(BuilderRefuses, MissingFolders) {
  TempTree dir;
  dir.folder("new");
  EXPECT_THROW(vxbuild::buildPatch(optionsFor(dir, "nowhere")), vxbuild::BuildError);
  EXPECT_FALSE(fs::exists(dir / "out.vxp"));
}

}  // namespace
}  // namespace vxtest
