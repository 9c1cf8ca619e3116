#include "patchformat/patch_path.h"

#include <gtest/gtest.h>

namespace vxpatch {
namespace {

TEST(PatchPath, AcceptsOrdinaryRelativePaths) {
  // clang-format off
  const char* good[] = {
      "game.exe", "data/maps/level1.pak", "a", "a/b/c/d/e/f", ".hidden", "x..y", "a.b.c",
      "CONSOLE.txt", "nul_not", "COM0", "COM10", "LPT", "aux1/data", "résumé/Ωmega.dat",
      "日本語/ファイル", "emoji/\xF0\x9F\x98\x80.png", "name with spaces/ok file.txt",
  };
  // clang-format on
  for (const char* p : good) EXPECT_EQ(checkPatchPath(p), "") << p;
}

TEST(PatchPath, RefusesWhatCouldEscapeOrMisbehave) {
  struct Case {
    std::string path;
    const char* why;  // a word the reason must contain
    // clang-format off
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
  // clang-format on
  for (const Case& c : bad) {
    std::string why = checkPatchPath(c.path);
    EXPECT_NE(why.find(c.why), std::string::npos) << "path '" << c.path << "' gave '" << why << "'";
  }
}

TEST(PatchPath, FindsPathsThatDifferOnlyInCase) {
  struct Case {
    std::vector<std::string> paths;
    bool conflict;
    // clang-format off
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
  // clang-format on
  for (const Case& c : cases) {
    auto [a, b] = findCaseConflict(std::vector<std::string_view>(c.paths.begin(), c.paths.end()));
    EXPECT_EQ(!a.empty(), c.conflict) << c.paths[0];
    if (c.conflict) {
      EXPECT_EQ(caseFoldKey(a), caseFoldKey(b));
    }
  }
}

// Names Windows folders take as one (NTFS's simple upper-casing) and names they keep apart.
TEST(PatchPath, FoldsCaseAsWindowsFoldersDo) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
    // clang-format off
  } cases[] = {
      {"\xEF\xBC\xA1", "\xEF\xBD\x81", true},  // fullwidth A, a
      {"\xC7\x84", "\xC7\x86", true},            // DZ with caron, dz
      {"\xC7\x85", "\xC7\x84", true},            // its title case Dz
      {"\xD4\xB1\xD5\x80", "\xD5\xA1\xD5\xB0", true},  // Armenian AH, ah
      {"\xE2\x85\xA0", "\xE2\x85\xB0", true},  // Roman numeral one, small one
      {"\xE2\x85\xAB", "\xE2\x85\xBB", true},  // Roman numeral twelve
      {"\xCF\x82", "\xCE\xA3", true},            // final sigma, capital sigma
      {"\xCF\x83", "\xCF\x82", true},            // sigma, final sigma
      {"\xC3\xBF", "\xC5\xB8", true},            // y with diaeresis
      {"\xC2\xB5", "\xCE\xBC", true},            // micro sign, mu
      {"\xE2\x93\x90", "\xE2\x92\xB6", true},  // circled a, circled A
      {"\xC3\x9F", "\xE1\xBA\x9E", false},      // sharp s has no simple upper case
      {"\xC3\x9F", "SS", false},
      {"\xC4\xB1", "I", false},                   // dotless i stays itself on Windows
      {"\xC4\xB0", "i", false},                   // dotted capital I
      {"\xC5\xBF", "S", false},                   // long s stays itself on Windows
      {"\xE2\x84\xAA", "k", false},               // Kelvin sign
      {"\xE2\x84\xA6", "\xCF\x89", false},      // Ohm sign, omega
      {"\xE2\x84\xAB", "\xC3\xA5", false},      // Angstrom sign, a with ring
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false},  // Deseret: beyond 16-bit units
      {"\xC3\xA9", "e\xCC\x81", false},           // composed and decomposed e acute
      {"\xEF\xBC\xA1", "A", false},               // fullwidth and plain A
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(caseFoldKey(c.a) == caseFoldKey(c.b), c.same) << c.a << " / " << c.b;
    std::string a = std::string("d/") + c.a, b = std::string("d/") + c.b;
    EXPECT_EQ(!findCaseConflict({a, b}).first.empty(), c.same) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace vxpatch
