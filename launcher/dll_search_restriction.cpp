// The launcher is run elevated, usually straight from a download folder. Windows loads some DLLs
// only when they are first needed (when windows and dialogs are made) and looks for them in the
// program's own folder first, so a DLL planted beside the .exe would run with raised rights.
// Restricting the search to System32 before anything else runs closes that door; libraries loaded
// by their full path, like the engine, are not affected.
#include "launcher/dll_search_restriction.h"

#include <windows.h>

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD flags);

void RestrictDllSearchToSystem32() {
  // Resolved at run time: older systems without the loader update lack this export.
  FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
  SetDefaultDllDirectoriesFunction setDefaultDllDirectories =
      reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(found));
  if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return;
  }
  // Without it, at least take the current folder out of the search order.
  SetDllDirectoryA("");
}
