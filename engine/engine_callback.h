#pragma once
#include "engine/patch_engine.h"

void* __stdcall EngineCallback(DWORD identifier, void* parameter);
