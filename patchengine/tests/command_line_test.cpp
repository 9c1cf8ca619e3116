/*
 * Pins down the one command line shape the parser takes, from both sides: lines that must be read
 * into a file and a folder, and near misses that must give an empty optional. Two further cases
 * cover the length limit and the separate code page of each part. The tests compare text alone, so
 * the paths need not exist.
 */
#include "patchengine/command_line.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using vxengine::parseEngineCommandLine;

struct Accepted {
  const char* line;
  const wchar_t* file;
  const wchar_t* folder;
};

TEST(EngineCommandLine, AcceptsWhatTheLauncherBuilds) {
  const Accepted cases[] = {
      {"/z \"C:\\Patch\\update.exe\" \"C:\\Games\\Demo\" ", L"C:\\Patch\\update.exe", L"C:\\Games\\Demo"},
      {"/z \"C:\\Patch\\update.exe\" \"C:\\Program Files\\Vantorix\" ", L"C:\\Patch\\update.exe",
       L"C:\\Program Files\\Vantorix"},
      {"/z \"u.exe\" \"D:\\\" ", L"u.exe", L"D:\\"},
      {"/z \"\\\\srv\\share\\u.exe\" \"\\\\srv\\share\\game\" ", L"\\\\srv\\share\\u.exe", L"\\\\srv\\share\\game"},
  };
  for (const auto& c : cases) {
    auto args = parseEngineCommandLine(c.line);
    ASSERT_TRUE(args.has_value()) << c.line;
    EXPECT_EQ(args->patchFile, c.file) << c.line;
    EXPECT_EQ(args->gameFolder, c.folder) << c.line;
  }
}

TEST(EngineCommandLine, RefusesEverythingElse) {
  // Two closing blanks fail because one is taken and the end is not yet reached. A quote inside
  // ends the folder at C:\Ga, and the m behind it is not the blank expected there.
  const char* cases[] = {
      "",
      "/z",
      "/z ",
      "/z \"C:\\u.exe\"",
      "/z \"C:\\u.exe\" ",
      "/z \"C:\\u.exe\" \"C:\\Games\\Demo\"",    // no closing blank
      "/z \"C:\\u.exe\" \"C:\\Games\\Demo\"  ",  // two
      "/z \"C:\\u.exe\" \"C:\\Games\\Demo\" x",  // something behind
      "/Z \"C:\\u.exe\" \"C:\\Games\\Demo\" ",
      "/y \"C:\\u.exe\" \"C:\\Games\\Demo\" ",
      " /z \"C:\\u.exe\" \"C:\\Games\\Demo\" ",
      "/z  \"C:\\u.exe\" \"C:\\Games\\Demo\" ",
      "/z \"C:\\u.exe\"  \"C:\\Games\\Demo\" ",
      "/z \"\" \"C:\\Games\\Demo\" ",       // no file
      "/z \"C:\\u.exe\" \"\" ",             // no folder
      "/z \"C:\\u.exe\" \"Games\\Demo\" ",  // relative folder
      "/z \"C:\\u.exe\" \"C:Games\" ",      // drive-relative folder
      "/z \"C:\\u.exe\" \"\\Games\" ",      // rooted on the current drive
      "/z \"C:\\u.exe\" \"\\\\\\x\" ",
      "/z \"C:\\u.exe\" \"C:\\Games\\Demo ",  // unterminated quote
      "/z \"C:\\u.exe\" \"C:\\Ga\"mes\" ",    // a quote inside
      "/z \"C:\\u.exe\" \"C:\\Ga\tmes\" ",    // a control character
      "/z \"C:\\u\nexe\" \"C:\\Games\" ",
      "/z C:\\u.exe C:\\Games ",
  };
  for (const char* line : cases) EXPECT_FALSE(parseEngineCommandLine(line).has_value()) << line;
  EXPECT_FALSE(parseEngineCommandLine(nullptr).has_value());
}

TEST(EngineCommandLine, RefusesAnOverlongLineWithoutReadingPastIt) {
  // Well formed but for its length: 200000 letters exceed the parser's limit of 4 * 32768 = 131072
  // bytes.
  std::string line = "/z \"C:\\u.exe\" \"C:\\" + std::string(200000, 'a') + "\" ";
  EXPECT_FALSE(parseEngineCommandLine(line.c_str()).has_value());
}

// The file comes in the ANSI code page, the folder in the OEM code page: one byte above 127 that the
// two pages read differently shows that each part goes through its own page.
TEST(EngineCommandLine, ReadsTheFileAsAnsiAndTheFolderAsOem) {
  const char byte = static_cast<char>(0xE9);
  wchar_t asAnsi = 0, asOem = 0;
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, &byte, 1, &asAnsi, 1), 1);
  ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, &byte, 1, &asOem, 1), 1);
  // If both pages read the byte alike, swapped pages would go unnoticed, so the test fails instead
  // of passing. Pages 1252 and 437 differ: e acute against capital theta.
  ASSERT_NE(asAnsi, asOem) << "ANSI " << GetACP() << " and OEM " << GetOEMCP() << " agree on 0xE9";

  std::string line = std::string("/z \"C:\\caf") + byte + ".exe\" \"C:\\caf" + byte + "\" ";
  auto args = parseEngineCommandLine(line.c_str());
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(args->patchFile, std::wstring(L"C:\\caf") + asAnsi + L".exe");
  EXPECT_EQ(args->gameFolder, std::wstring(L"C:\\caf") + asOem);
}

}  // namespace
