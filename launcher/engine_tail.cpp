#include "launcher/engine_tail.h"

#include <windows.h>

#include <cstring>

// Two quotes, the blank and the terminator leave this much of MAX_PATH for the folder.
static const size_t TAIL_FOLDER_LIMIT = MAX_PATH - 4;

int BuildEngineTail(const char* gameFolder, char (&tail)[MAX_PATH]) {
  size_t length = strlen(gameFolder);
  if (length > TAIL_FOLDER_LIMIT) {
    return 0;
  }
  char oemFolder[MAX_PATH];
  CharToOemA(gameFolder, oemFolder);
  tail[0] = '"';
  memcpy(tail + 1, oemFolder, length);
  memcpy(tail + 1 + length, "\" ", 3);
  return 1;
}
