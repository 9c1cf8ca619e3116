// Rewriting the game's version record after a successful update.
#pragma once
#include <windows.h>

extern const double NEW_VERSION_NUMBER;
extern const double VERSION_FRACTION_TOLERANCE;

int DeleteKeyTree(HKEY root, const char* path);
int WriteVersionRecord();
