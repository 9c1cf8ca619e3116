#pragma once

// The row of the warning policy table whose name ends path, or 9 when none does.
int ClassifyWarningFile(const char* path);
// Judges one warning (text already in ANSI) by warningHeader and currentFileName.
void DecideWarning(char* text);
