#pragma once
#include <windows.h>

// The engine's DLL image in module's resources, behind its 4-byte little-endian length. False when
// the resource is missing or the length it claims runs past its end.
bool FindEngineImage(HMODULE module, const BYTE** image, DWORD* length);
