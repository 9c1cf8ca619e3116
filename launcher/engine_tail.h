#pragma once
#include <windows.h>

// The part of the engine's command line that names the game's folder: quote, the folder in the OEM
// code page, quote, blank. Returns 0, leaving tail untouched, when the folder does not fit.
int BuildEngineTail(const char* gameFolder, char (&tail)[MAX_PATH]);
