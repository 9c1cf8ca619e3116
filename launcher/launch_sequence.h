#pragma once
#include <windows.h>

// The whole run from the main window to the start of the game; returns the exit code. The bounded
// pumps it calls may instead unwind straight to WinMain with QuitUnwind.
int RunLaunchSequence(HINSTANCE instance, HINSTANCE previousInstance, int showCommand);
