// What the dialog tests share: the launcher's state set up as the run would.
#pragma once
#include <windows.h>

// A plain visible owner standing in for the main window; sets mainWindow and launcherInstance.
HWND CreateStandInMainWindow();
