#include "engine/engine_command_line.h"

#include <cstdio>

bool BuildEngineCommandLine(char (&line)[ENGINE_COMMAND_LINE_SIZE], const char* modulePath, const char* tail) {
  // A line cut short would name a wrong folder, so one that does not fit is refused.
  int length = snprintf(line, sizeof line, "/z \"%s\" %s", modulePath, tail);
  return length >= 0 && length < ENGINE_COMMAND_LINE_SIZE;
}
