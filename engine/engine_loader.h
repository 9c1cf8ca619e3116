#pragma once
#include "engine/patch_engine.h"

// Writes out the engine image, loads it, runs it once, unloads and deletes it.
DWORD RunPatchEngine(const char* tail, PatchCallback callback, DWORD wait);

// The same with the engine image and the executable named to the engine taken from module;
// RunPatchEngine passes the launcher's own.
DWORD RunEngineFromModule(HMODULE module, const char* tail, PatchCallback callback, DWORD wait);
