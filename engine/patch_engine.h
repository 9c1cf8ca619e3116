// The contract with the patch engine: one stdcall export at ordinal 1 and a stdcall callback.
#pragma once
#include <windows.h>

enum : DWORD {
  PATCH_RESULT_OK = 0,
  PATCH_RESULT_ABORTED = 0x8001,    // the callback returned null
  PATCH_RESULT_NO_ENGINE = 0x8002,  // the launcher's own: the engine could not be written, loaded or found
};

// Callback identifiers.
enum : DWORD {
  PATCH_CB_WARNING_HEADER = 1,
  PATCH_CB_WARNING = 2,
  PATCH_CB_ERROR_HEADER = 3,
  PATCH_CB_ERROR = 4,
  PATCH_CB_PROGRESS = 5,
  PATCH_CB_FILE_COUNT = 6,
  PATCH_CB_FILE_BEGIN = 7,
  PATCH_CB_FILE_DONE = 8,
  PATCH_CB_CORRUPT_13 = 13,
  PATCH_CB_CORRUPT_14 = 14,
  PATCH_CB_PASSWORD_NEEDED = 15,
  PATCH_CB_PASSWORD_WRONG = 16,
  PATCH_CB_PROMPT = 17,
  PATCH_CB_WRONG_DISK = 18,
  PATCH_CB_QUESTION = 19,
  PATCH_CB_FOLDER_NEEDED = 20,
  PATCH_CB_SEARCHING = 22,
};

typedef void*(__stdcall* PatchCallback)(DWORD identifier, void* parameter);
typedef DWORD(__stdcall* PatchApplyEntry)(const char* commandLine, PatchCallback callback, DWORD wait);

// Where the engine image lives among the launcher's resources: 4-byte little-endian length, then the DLL.
#define ENGINE_RESOURCE_TYPE 20530
#define ENGINE_RESOURCE_ID 19274
