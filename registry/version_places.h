// How many decimal places the launcher writes a version number with. Portable: patchkit checks a
// product file's version with the same count the launcher will use.
#pragma once

extern const double VERSION_FRACTION_TOLERANCE;

// The decimal places a version number is written with: at least one, at most 16.
int CountDecimalPlaces(double version);
