// One run of the engine, from the launcher's command line to the result it gets back.
#pragma once
#include "engine/patch_engine.h"

namespace vxengine {

// Our one result besides the applier's catalogue: the command line or the callback is not what the
// launcher hands over, so nothing was read or touched.
constexpr DWORD PATCH_RESULT_BAD_ARGUMENTS = 0x8110;

// Recovers what an interrupted earlier run left, finds and checks the patch behind the image in the
// named file, and applies it to the folder as one transaction, reporting through the callback.
// Returns 0, PATCH_RESULT_ABORTED, PATCH_RESULT_BAD_ARGUMENTS or a code of the applier's catalogue.
// Never throws.
DWORD runEngine(const char* commandLine, PatchCallback callback);

}  // namespace vxengine
