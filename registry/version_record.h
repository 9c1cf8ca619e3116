// Rewriting the game's version record after a successful update.
#pragma once
#include <stddef.h>
#include <windows.h>

#include "registry/key_tree.h"
#include "registry/version_places.h"

// The version recorded after a successful update (not constant: see launcher/product_resource.h).
extern double NEW_VERSION_NUMBER;

// "<productKeyPath>\<version>" with CountDecimalPlaces(version) places; 0 when it does not fit.
int FormatVersionKeyPath(char* path, size_t size, const char* productKeyPath, double version);

// Leaves the product key holding only the version subkey (empty), "FTP" and "EXE". 1 on success.
int WriteVersionRecord();
