#include "launcher/game_start.h"

#include <windows.h>

#include <cstring>

void GameFolderOf(const char* exePath, char (&folder)[MAX_PATH]) {
  lstrcpynA(folder, exePath, MAX_PATH);
  // A path of the full 260 characters loses its last one here, which belongs to the file name.
  char* lastBackslash = strrchr(folder, '\\');
  if (lastBackslash != nullptr) {
    lastBackslash[1] = '\0';
  }
}

void StartGame(const char* exePath) {
  char folder[MAX_PATH];
  GameFolderOf(exePath, folder);
  SetCurrentDirectoryA(folder);
  // Quoted, so that blanks in the path cannot split it into program and arguments.
  char commandLine[MAX_PATH + 3];
  wsprintfA(commandLine, "\"%s\"", exePath);
  WinExec(commandLine, SW_SHOWNORMAL);
}
