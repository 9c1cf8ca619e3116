/*
 * Runs the patch engine once from a temporary file. RunEngineFromModule settles the command line
 * and a file name, RunEngineFile takes the image from the module's resources and has it written
 * and locked, and LoadAndCallEngine loads that file, calls its entry and unloads it. A failure at
 * any of these steps comes back as PATCH_RESULT_NO_ENGINE in place of the engine's own result.
 */
#include "engine/engine_loader.h"

#include "engine/callback_pump.h"
#include "engine/engine_command_line.h"
#include "engine/engine_file.h"
#include "engine/engine_image.h"

namespace {

const UINT ENGINE_ORDINAL = 1;

DWORD LoadAndCallEngine(const char* enginePath, const char* commandLine, PatchCallback callback, DWORD wait) {
  HMODULE engine = LoadLibraryA(enginePath);
  if (!engine) return PATCH_RESULT_NO_ENGINE;
  FARPROC found = GetProcAddress(engine, MAKEINTRESOURCEA(ENGINE_ORDINAL));
  // Stays the result when the library loads but exports nothing at the ordinal; the library is
  // freed either way.
  DWORD result = PATCH_RESULT_NO_ENGINE;
  if (found) {
    PatchApplyEntry entry = reinterpret_cast<PatchApplyEntry>(reinterpret_cast<void*>(found));
    result = entry(commandLine, callback, wait);
  }
  FreeLibrary(engine);
  return result;
}

DWORD RunEngineFile(HMODULE module, const char* enginePath, const char* commandLine, PatchCallback callback,
                    DWORD wait) {
  const BYTE* image;
  DWORD length;
  if (!FindEngineImage(module, &image, &length)) return PATCH_RESULT_NO_ENGINE;
  HANDLE locked = WriteLockedEngineFile(enginePath, image, length);
  if (locked == INVALID_HANDLE_VALUE) return PATCH_RESULT_NO_ENGINE;
  DWORD result = LoadAndCallEngine(enginePath, commandLine, callback, wait);
  // Held until the library is gone, so the file cannot change while it is mapped.
  CloseHandle(locked);
  return result;
}

}  // namespace

DWORD RunEngineFromModule(HMODULE module, const char* tail, PatchCallback callback, DWORD wait) {
  // A path cut at MAX_PATH would name another file.
  char modulePath[MAX_PATH];
  DWORD pathLength = GetModuleFileNameA(module, modulePath, MAX_PATH);
  if (pathLength == 0 || pathLength >= MAX_PATH) return PATCH_RESULT_NO_ENGINE;
  char commandLine[ENGINE_COMMAND_LINE_SIZE];
  if (!BuildEngineCommandLine(commandLine, modulePath, tail)) return PATCH_RESULT_NO_ENGINE;

  char tempFolder[MAX_PATH];
  // When the buffer is too small the return value is the size needed, not a length written, so
  // only 1 to 259 means a usable folder.
  DWORD folderLength = GetTempPathA(MAX_PATH, tempFolder);
  if (folderLength == 0 || folderLength >= MAX_PATH) return PATCH_RESULT_NO_ENGINE;
  char enginePath[MAX_PATH];
  // With 0 as its number this call picks an unused name and also creates the file. From here on
  // every path has to reach DeleteFileA, which is why the steps that can still fail sit in
  // RunEngineFile.
  if (!GetTempFileNameA(tempFolder, "pdl", 0, enginePath)) return PATCH_RESULT_NO_ENGINE;

  DWORD result = RunEngineFile(module, enginePath, commandLine, callback, wait);
  DeleteFileA(enginePath);
  // A quit message that the callback's pumps took from the queue belongs to the launch sequence.
  RepostKeptQuit();
  return result;
}

DWORD RunPatchEngine(const char* tail, PatchCallback callback, DWORD wait) {
  return RunEngineFromModule(GetModuleHandleA(nullptr), tail, callback, wait);
}
