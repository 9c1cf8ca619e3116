#pragma once
#include <windows.h>

// Writes image to the file at path, then holds the file open so that nobody can write, rename or
// delete it, and returns that handle only when the file then holds exactly image.
// INVALID_HANDLE_VALUE on any failure; the caller deletes the file either way.
HANDLE WriteLockedEngineFile(const char* path, const BYTE* image, DWORD length);

// True when the whole content of file is bytes; reads from the start.
bool FileHoldsBytes(HANDLE file, const BYTE* bytes, DWORD length);
