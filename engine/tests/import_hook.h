// Steps in between the calls that code linked into this test program makes to the system: points
// the program's own import of a function at a replacement.
#pragma once
#include <windows.h>

// Returns the function imported until now, or null when the program does not import it by name.
void* ReplaceImport(const char* dll, const char* function, void* replacement);
