#pragma once

// An unwinding to the entry point carries the exit code; only WinMain catches it.
struct QuitUnwind {
  int exitCode;
};

// Dispatches at most 9 waiting messages; throws QuitUnwind on WM_QUIT.
void PumpMessagesOrQuit();
