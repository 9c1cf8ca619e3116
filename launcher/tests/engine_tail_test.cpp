#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launcher/engine_tail.h"

TEST(BuildEngineTail, QuotesTheFolderAndEndsWithOneBlank) {
  char tail[MAX_PATH];
  ASSERT_EQ(BuildEngineTail("C:\\Games\\Demo", tail), 1);
  EXPECT_STREQ(tail, "\"C:\\Games\\Demo\" ");
  EXPECT_EQ(strlen(tail), 16u);
}

TEST(BuildEngineTail, TakesFoldersUpTo256CharactersAndRejectsLongerOnes) {
  struct LengthCase {
    size_t length;
    int fits;
  };
  for (LengthCase c : {LengthCase{0, 1}, {255, 1}, {256, 1}, {257, 0}, {259, 0}}) {
    SCOPED_TRACE(c.length);
    std::string folder(c.length, 'd');
    char tail[MAX_PATH];
    memset(tail, '#', sizeof tail);
    ASSERT_EQ(BuildEngineTail(folder.c_str(), tail), c.fits);
    if (c.fits) {
      EXPECT_EQ(std::string(tail), "\"" + folder + "\" ");
    } else {
      EXPECT_EQ(tail[0], '#') << "a folder that does not fit must leave the tail alone";
    }
  }
}

TEST(BuildEngineTail, HandsTheFolderOverInTheOemCodePage) {
  // The test prefix runs with ANSI code page 1252 and OEM code page 437.
  ASSERT_EQ(GetACP(), 1252u);
  ASSERT_EQ(GetOEMCP(), 437u);
  char tail[MAX_PATH];
  ASSERT_EQ(BuildEngineTail("C:\\Spiele\\R\xE9sum\xE9 \xC4", tail), 1);
  // e acute is 0xE9 in 1252 and 0x82 in 437; A diaeresis is 0xC4 and 0x8E.
  EXPECT_STREQ(tail, "\"C:\\Spiele\\R\x82sum\x82 \x8E\" ");
}
