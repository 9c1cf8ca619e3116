// The per-game values that patchkit stamps into the launcher's resources (resources/product_block.h).
#pragma once
#include <windows.h>

// Replaces the built-in product title, company key, registry defaults, version to record, warning
// file names and release notes with the stamped ones. Returns 1 when it did; 0 when the block is
// missing, still reserved (as built from source) or malformed, and the built-in values stay whole.
int LoadProductResource(HINSTANCE instance);
