#pragma once
#include "engine/patch_engine.h"

void* __stdcall EngineCallback(DWORD identifier, void* parameter);

// Percentage for a progress value, where 32768 is complete; not clamped (65535 gives 199).
int ProgressPercentOf(unsigned short progress);
