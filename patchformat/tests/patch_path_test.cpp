#include "patchformat/patch_path.h"

#include <gtest/gtest.h>

namespace vxpatch {
namespace {

TEST(PatchPath, AcceptsOrdinaryRelativePaths) {
  const char* good[] = {
      "game.exe", "data/maps/level1.pak", "a", "a/b/c/d/e/f", ".hidden", "x..y", "a.b.c",
      "CONSOLE.txt", "nul_not", "COM0", "COM10", "LPT", "aux1/data", "résumé/Ωmega.dat",
      "日本語/ファイル", "emoji/\xF0\x9F\x98\x80.png", "name with spaces/ok file.txt",
  };
  for (const char* p : good) EXPECT_EQ(checkPatchPath(p), "") << p;
}

TEST(PatchPath, RefusesWhatCouldEscapeOrMisbehave) {
  struct Case {
    std::string path;
    const char* why;  // a word the reason must contain
  } bad[] = {
      {"", "empty"},
      {"/etc/passwd", "absolute"},
      {"../up", "'..'"},
      {"a/../../up", "'..'"},
      {"a/..", "'..'"},
      {"./a", "'.'"},
      {"a/./b", "'.'"},
      {"a//b", "empty component"},
      {"a/", "empty component"},
      {"C:/Windows", "colon"},
      {"c:game.exe", "colon"},
      {"file.txt:stream", "colon"},
      {"a\\b", "backslash"},
      {"\\\\server\\share", "backslash"},
      {"CON", "device"},
      {"con", "device"},
      {"dir/Nul.txt", "device"},
      {"PRN.tar.gz", "device"},
      {"aux", "device"},
      {"COM1", "device"},
      {"com9.log", "device"},
      {"LPT5", "device"},
      {"NUL .txt", "device"},
      {"COM\xC2\xB9", "device"},
      {"CONIN$", "device"},
      {"name.", "dot or blank"},
      {"dir./x", "dot or blank"},
      {"name ", "dot or blank"},
      {"a/b ", "dot or blank"},
      {std::string("a\0b", 3), "control"},
      {"tab\there", "control"},
      {"del\x7F", "control"},
      {"c1\xC2\x85", "control"},
      {"bad\xFF", "UTF-8"},
      {"over\xC0\xAF", "UTF-8"},           // overlong '/'
      {"surrogate\xED\xA0\x80", "UTF-8"},  // U+D800
      {"cut\xE6\x97", "UTF-8"},
      {"big\xF4\x90\x80\x80", "UTF-8"},  // past U+10FFFF
      {"what?", "does not allow"},
      {"star*", "does not allow"},
      {"pipe|", "does not allow"},
      {"q\"uote", "does not allow"},
      {"<angle>", "does not allow"},
      {std::string(256, 'n'), "255"},
      {std::string(5000, 'a'), "4096"},
  };
  for (const Case& c : bad) {
    std::string why = checkPatchPath(c.path);
    EXPECT_NE(why.find(c.why), std::string::npos) << "path '" << c.path << "' gave '" << why << "'";
  }
}

TEST(PatchPath, FindsPathsThatDifferOnlyInCase) {
  struct Case {
    std::vector<std::string> paths;
    bool conflict;
  } cases[] = {
      {{"a", "b", "c"}, false},
      {{"Data/x", "data/x"}, true},
      {{"dir/File.TXT", "other", "DIR/file.txt"}, true},
      {{"café", "CAFÉ"}, true},
      {{"Ωmega", "ωMEGA"}, true},
      {{"ПРИВЕТ", "привет"}, true},
      {{"straße", "strasse"}, false},
      {{"same", "same"}, false},
  };
  for (const Case& c : cases) {
    auto [a, b] = findCaseConflict(c.paths);
    EXPECT_EQ(!a.empty(), c.conflict) << c.paths[0];
    if (c.conflict) {
      EXPECT_EQ(caseFoldKey(a), caseFoldKey(b));
    }
  }
}

}  // namespace
}  // namespace vxpatch
