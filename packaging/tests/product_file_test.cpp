// The product file: what it takes, and every limit it is refused for, as a table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "packaging/product_file.h"
#include "packaging/windows_1252.h"

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// A valid product; each case replaces, drops (empty text) or adds lines.
Lines ValidLines() {
  // The title must stay first, since tests blank it by index. There are nine lines, so a line
  // added behind them is number 10 in the error messages.
  return {{"title", "\"Brightmoor\""},
          {"company", "\"Halvane Works\""},
          {"ftp", "\"BM7\""},
          {"app_paths", "\"BM_exe\""},
          {"version", "2.05"},
          {"core_file", "\"bmcore.dll\""},
          {"shell_file", "\"bmshell.dll\""},
          {"quiet_file", "\"bmnet.dll\""},
          {"note", "\"First.\""}};
}

// An empty value drops the whole line. A key with empty text is given as two quotes, which is not
// an empty value here.
std::string Text(const Lines& lines) {
  std::string text;
  for (const auto& [key, value] : lines)
    if (!value.empty()) text += key + " = " + value + "\n";
  return text;
}

// Replaces the first line with this key, or appends one when there is none. The value is file
// syntax, so the caller supplies any quotes and escapes.
std::string With(const std::string& key, const std::string& value) {
  Lines lines = ValidLines();
  bool replaced = false;
  for (auto& line : lines)
    if (line.first == key && !replaced) line.second = value, replaced = true;
  if (!replaced) lines.push_back({key, value});
  return Text(lines);
}

// Adds to the line that ValidLines already has: seven more notes make eight. The names x0.dll,
// x1.dll and so on differ and none ends another, so the quiet files are refused for their count
// alone.
std::string Repeated(const std::string& key, int count) {
  std::string text = Text(ValidLines());
  for (int i = 0; i < count; ++i) text += key + " = \"x" + std::to_string(i) + ".dll\"\n";
  return text;
}

TEST(ProductFile, TakesEveryKeyWithQuotesCommentsAndWindows1252) {
  const std::string text =
      "\xEF\xBB\xBF# a comment\r\n"
      "; another\r\n"
      "\r\n"
      "title = \"Brightmoor \\\"II\\\" caf\xC3\xA9\"\r\n"
      "company=Halvane Works   # a comment behind a bare value\r\n"
      "ftp = \"\"\n"
      "app_paths = \"BM_exe #1\"  # a comment behind quotes\n"
      "version = 2.05\n"
      "quiet_file = \"net.dll\"\n"
      "core_file = \"core.dll\"\n"
      "note = \"\xE2\x82\xAC 5 off C:\\\\Games\"\n"
      "note = \"" +
      std::string(400, 'n') +
      "\"\n"
      "icon = \"art/bm.ico\"\n";
  const vxpack::Product p = vxpack::parseProduct(text, "games/bm.ini");
  // The escaped quotes become plain ones, and the two UTF-8 bytes C3 A9 become the one byte E9.
  EXPECT_EQ(p.title, "Brightmoor \"II\" caf\xE9");
  EXPECT_EQ(p.company, "Halvane Works");
  EXPECT_EQ(p.ftp, "");
  // Inside quotes, # is text; only the one behind the closing quote starts a comment.
  EXPECT_EQ(p.exe, "BM_exe #1");
  EXPECT_EQ(p.version, "2.05");
  EXPECT_DOUBLE_EQ(p.versionNumber, 2.05);
  // Core and shell rows first, whatever the order of the lines; no shell file leaves row 1 empty.
  EXPECT_EQ(p.warningFiles, (std::vector<std::string>{"core.dll", "", "net.dll", "", "", "", "", "", ""}));
  // The euro sign's three UTF-8 bytes become byte 80, and the doubled backslash becomes one. The
  // second note has exactly the 400 bytes allowed, and unused notes are empty strings that fill
  // the list up to seven.
  EXPECT_EQ(p.notes, (std::vector<std::string>{"\x80 5 off C:\\Games", std::string(400, 'n'), "", "", "", "", ""}));
  // The icon path is taken relative to the folder of the product file, here games.
  EXPECT_EQ(p.icon, std::filesystem::path("games/art/bm.ico"));
}

TEST(ProductFile, TakesSevenNotesAndSevenQuietFilesAndTheLongestTitle) {
  Lines lines = ValidLines();
  lines[0].second = "";  // the title, given below
  std::string text = Text(lines);
  // Counted in Windows-1252 bytes: 126 bytes of UTF-8 here.
  std::string title(74, 't');
  // Each of these characters takes two bytes in UTF-8 and one in Windows-1252, so the title has 74
  // + 26 = 100 bytes, exactly the limit.
  for (int i = 0; i < 26; ++i) title += "\xC3\xA9";
  text += "title = \"" + title + "\"\n";
  // ValidLines has one note and one quiet file, so six more of each reach the limit of seven.
  for (int i = 1; i < 7; ++i) text += "note = \"n" + std::to_string(i) + "\"\n";
  for (int i = 1; i < 7; ++i) text += "quiet_file = \"q" + std::to_string(i) + ".dll\"\n";
  const vxpack::Product p = vxpack::parseProduct(text, "p.ini");
  EXPECT_EQ(p.title, std::string(74, 't') + std::string(26, '\xE9'));
  EXPECT_EQ(p.notes.back(), "n6");
  EXPECT_EQ(p.warningFiles.back(), "q6.dll");
}

struct Refusal {
  const char* name;
  std::string text;
  const char* message;  // a part of the error
};

TEST(ProductFile, RefusesWithTheLineAndTheReason) {
  Lines noTitle = ValidLines();
  noTitle[0].second = "";
  // A version has to be spelled the way its number is recorded: 2 becomes 2.0 and 1.10 becomes
  // 1.1. Among the byte sequences, C1 A1 would be the letter a in two bytes and ED A0 80 the
  // surrogate U+D800, and UTF-8 allows neither. E2 98 83 is valid UTF-8, but its character has no
  // byte in Windows-1252, so its message names the character.
  const Refusal cases[] = {
      {"missing key", Text(noTitle), "p.ini: no title line"},
      {"unknown key", With("colour", "red"), "p.ini:10: unknown key 'colour'"},
      {"no equals sign", Text(ValidLines()) + "just words\n", "p.ini:10: expected 'key = value'"},
      {"a single key twice", With("ftp", "x") + "ftp = y\n", "ftp is given twice"},
      {"eight notes", Repeated("note", 7), "more than 7 note lines"},
      {"eight quiet files", Repeated("quiet_file", 7), "more than 7 quiet_file lines"},
      {"note too long", With("note", std::string(401, 'n')), "note is longer than 400 bytes (it has 401)"},
      {"title too long", With("title", std::string(101, 't')), "title is longer than 100 bytes"},
      {"company too long", With("company", std::string(101, 'c')), "company is longer than 100 bytes"},
      {"App Paths name too long", With("app_paths", std::string(201, 'a')), "app_paths is longer than 200"},
      {"FTP too long", With("ftp", std::string(261, 'f')), "ftp is longer than 260"},
      {"warning file too long", With("core_file", std::string(101, 'w')), "core_file is longer than 100"},
      {"backslash in title", With("title", "\"A\\\\B\""), "title is one registry key name"},
      {"backslash in company", With("company", "Soft\\ware"), "company is one registry key name"},
      {"empty title", With("title", "\"\""), "title is empty"},
      {"empty App Paths name", With("app_paths", "\"\""), "app_paths is empty"},
      {"version with two dots", With("version", "1.2.3"), "version '1.2.3' is not a number"},
      {"version of letters", With("version", "v1"), "is not a number"},
      {"negative version", With("version", "-1.0"), "is not a number"},
      {"version with exponent", With("version", "1e3"), "is not a number"},
      {"version too large", With("version", "100000.0"), "is not a number"},
      {"version with five places", With("version", "1.23456"), "is not a number"},
      {"version ending in a dot", With("version", "1."), "is not a number"},
      {"whole version", With("version", "2"), "version '2' would be recorded as '2.0'"},
      {"trailing zero", With("version", "1.10"), "would be recorded as '1.1'"},
      {"leading zero", With("version", "01.5"), "would be recorded as '1.5'"},
      {"no closing quote", With("title", "\"Bright"), "title: no closing quote"},
      {"text after the quote", With("title", "\"Bright\" moor"), "text after the closing quote"},
      {"unknown escape", With("note", "\"a\\nb\""), "only \\\" and \\\\ may follow"},
      {"control character", With("note", "\"a\tb\""), "note holds a control character"},
      {"character outside Windows-1252", With("note", "\"\xE2\x98\x83\""), "U+2603"},
      {"not UTF-8", With("note", "\"\xFF\""), "note: is not UTF-8 text"},
      {"an overlong form", With("note", "\"\xC1\xA1\""), "note: is not UTF-8 text"},
      {"a surrogate", With("note", "\"\xED\xA0\x80\""), "note: is not UTF-8 text"},
      {"a name ending another", With("quiet_file", "\"shell.dll\""), "'bmshell.dll' ends with 'shell.dll'"},
      {"the same name twice, case aside", With("quiet_file", "\"BMCORE.DLL\""), "'BMCORE.DLL' ends with 'bmcore.dll'"},
      {"empty warning file", With("core_file", "\"\""), "a warning file name is empty"},
  };
  for (const Refusal& c : cases) {
    try {
      vxpack::parseProduct(c.text, "dir/p.ini");
      // Not fatal, so one accepted text does not hide the cases after it.
      ADD_FAILURE() << c.name << ": taken";
    } catch (const vxpack::ProductError& e) {
      // A part is enough, as the message can hold the path and further problems around it.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(ProductFile, ListsEveryProblemAtOnce) {
  // Three lines with one fault each, and other required keys left out. Parsing has to go on past a
  // bad line and still look for missing keys, or the message would hold only the first problem.
  const std::string text = "title = \"A\\\\B\"\nversion = 2\nnote = \"\xFF\"\n";
  try {
    vxpack::parseProduct(text, "p.ini");
    FAIL() << "taken";
  } catch (const vxpack::ProductError& e) {
    const std::string message = e.what();
    for (const char* part :
         {"p.ini:1: title", "p.ini:2: version", "p.ini:3: note", "no company line", "no ftp line", "no app_paths line"})
      EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
  }
}

TEST(ProductFile, TheTemplateIsAValidProduct) {
  const vxpack::Product p = vxpack::parseProduct(vxpack::productTemplate(), "product.ini");
  EXPECT_EQ(p.title, "Your Game");
  EXPECT_EQ(p.version, "1.1");
  // No icon line is in force, so the template does not depend on a picture file.
  EXPECT_TRUE(p.icon.empty());
}

// Every byte the code page defines comes back as the character it came from.
TEST(Windows1252, EveryDefinedByteRoundTrips) {
  int defined = 0;
  for (int byte = 0x20; byte < 0x100; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    const std::string utf8 = vxpack::windows1252ToUtf8(text);
    std::string back, problem;
    // These three bytes are U+FFFD, the replacement character, which has no way back into the code
    // page.
    if (utf8 == "\xEF\xBF\xBD") continue;  // undefined: 0x81, 0x8D, 0x8F, 0x90, 0x9D
    ++defined;
    ASSERT_TRUE(vxpack::utf8ToWindows1252(utf8, back, problem)) << byte << ": " << problem;
    EXPECT_EQ(back, text) << byte;
  }
  // Without this count, a conversion that gave U+FFFD for too many bytes would have them skipped
  // in the loop and pass: 256 - 32 - 5 = 219 must be left.
  EXPECT_EQ(defined, 0x100 - 0x20 - 5);
  EXPECT_EQ(vxpack::windows1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
}

}  // namespace
