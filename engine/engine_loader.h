#pragma once
#include "engine/patch_engine.h"

// Writes out the engine image, loads it, runs it once, unloads and deletes it.
DWORD RunPatchEngine(const char* tail, PatchCallback callback, DWORD wait);
