#pragma once

#include "resources/product_block.h"

// The file name of each row, in row order (not constant: see launcher/product_resource.h).
extern char warningFileNames[PRODUCT_WARNING_FILE_COUNT][PRODUCT_WARNING_FILE_MAX + 1];

// Rows of the warning policy table; WARNING_ROW_UNLISTED means no row's name ends the path.
enum {
  WARNING_ROW_GAME_CORE = 0,   // vxsim.dll: every warning is fatal
  WARNING_ROW_GAME_SHELL = 1,  // vxshell.dll: one tolerated warning per run, then fatal
  WARNING_ROW_UNLISTED = 9,    // any other file: the user decides
};

// The row of the warning policy table whose name ends path, or 9 when none does.
int ClassifyWarningFile(const char* path);
// Judges one warning (text already in ANSI) by warningHeader and currentFileName.
void DecideWarning(const char* text);
