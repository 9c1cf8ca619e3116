// Stands in for the patch engine only where the build has no engine target, so that the launcher
// can be linked and run. It applies nothing and always reports a failure; it is never shipped.
#include <windows.h>

#include "engine/patch_engine.h"

// Any result but 0, PATCH_RESULT_ABORTED and PATCH_RESULT_NO_ENGINE reads as an engine failure.
static const DWORD PLACEHOLDER_RESULT = 0x8FFF;

extern "C" DWORD __stdcall PatchApply32(const char*, PatchCallback, DWORD) {
  return PLACEHOLDER_RESULT;
}
