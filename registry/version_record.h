// Rewriting the game's version record after a successful update.
#pragma once
#include <stddef.h>
#include <windows.h>

#include "registry/key_tree.h"

extern const double NEW_VERSION_NUMBER;
extern const double VERSION_FRACTION_TOLERANCE;

// The decimal places a version number is written with: at least one, at most 16.
int CountDecimalPlaces(double version);
// "<productKeyPath>\<version>" with CountDecimalPlaces(version) places; 0 when it does not fit.
int FormatVersionKeyPath(char* path, size_t size, const char* productKeyPath, double version);

// Leaves the product key holding only the version subkey (empty), "FTP" and "EXE". 1 on success.
int WriteVersionRecord();
