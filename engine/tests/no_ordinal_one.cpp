// A DLL whose only export sits at ordinal 2, so the loader finds nothing at ordinal 1.
#include <windows.h>

extern "C" DWORD __stdcall OtherEntry(const char*, void*, DWORD) { return 0; }
