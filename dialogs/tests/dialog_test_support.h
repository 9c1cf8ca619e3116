// What the dialog tests share: the launcher's state set up as the run would, and the queue drained.
#pragma once
#include <windows.h>

// A plain visible owner standing in for the main window; sets mainWindow and launcherInstance.
HWND CreateStandInMainWindow();
// Dispatches everything waiting, paint messages included, without blocking.
void DispatchWaitingMessages();
