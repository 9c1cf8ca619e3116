// The engine's one export, at ordinal 1 (PATCHW32.def). The launcher always passes wait = 1; the
// engine runs to its end inside this call either way.
#include "engine/patch_engine.h"
#include "patchengine/engine_run.h"

extern "C" DWORD __stdcall PatchApply32(const char* commandLine, PatchCallback callback, DWORD wait) {
  static_cast<void>(wait);
  return vxengine::runEngine(commandLine, callback);
}
