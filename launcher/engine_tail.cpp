#include "launcher/engine_tail.h"

#include <windows.h>

#include <cstring>

// Two quotes, the blank and the terminator leave this much of MAX_PATH for the folder.
static const size_t TAIL_FOLDER_LIMIT = MAX_PATH - 4;

int BuildEngineTail(const char* gameDir, char (&tail)[MAX_PATH]) {
  size_t length = strlen(gameDir);
  if (length > TAIL_FOLDER_LIMIT) {
    return 0;
  }
  char oemDir[MAX_PATH];
  CharToOemA(gameDir, oemDir);
  tail[0] = '"';
  memcpy(tail + 1, oemDir, length);
  memcpy(tail + 1 + length, "\" ", 3);
  return 1;
}
