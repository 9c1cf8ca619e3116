#pragma once

// Two MAX_PATH: at most 519 characters and the terminator.
#define ENGINE_COMMAND_LINE_SIZE 520

// Fills line with /z, blank, the quoted module path as given, a blank and the tail (which quotes
// the game folder itself and ends in a blank). False, with line unusable, when it would not fit.
bool BuildEngineCommandLine(char (&line)[ENGINE_COMMAND_LINE_SIZE], const char* modulePath, const char* tail);
