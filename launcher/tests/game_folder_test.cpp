/*
 * Checks how a program path is cut down to its folder, for ordinary, root and network paths and
 * for one of 260 characters.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launcher/game_start.h"

TEST(GameFolderOf, KeepsThePathUpToAndWithItsLastBackslash) {
  struct FolderCase {
    const char* exePath;
    const char* folder;
  };
  const FolderCase cases[] = {
      {"C:\\Games\\Demo\\game.exe", "C:\\Games\\Demo\\"},
      {"C:\\game.exe", "C:\\"},
      {"D:\\My Games\\Demo v1.1\\bin\\run me.exe", "D:\\My Games\\Demo v1.1\\bin\\"},
      {"\\\\server\\share\\g.exe", "\\\\server\\share\\"},
  };
  for (const FolderCase& c : cases) {
    char folder[MAX_PATH];
    GameFolderOf(c.exePath, folder);
    EXPECT_STREQ(folder, c.folder) << c.exePath;
  }
}

TEST(GameFolderOf, TakesAPathOfTheFullBufferLength) {
  // The folder takes 3 + 250 + 1 = 254 characters and the name 6; the buffer holds 259 plus the
  // terminator, so the cut costs one x.
  std::string expectedFolder = "C:\\" + std::string(250, 'd') + "\\";
  std::string exePath = expectedFolder + std::string(260 - expectedFolder.size(), 'x');
  ASSERT_EQ(exePath.size(), 260u);
  char folder[MAX_PATH];
  GameFolderOf(exePath.c_str(), folder);
  EXPECT_EQ(std::string(folder), expectedFolder);
}
