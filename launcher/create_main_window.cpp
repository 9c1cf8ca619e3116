/*
 * Creates and shows the main window, returning 1, or 0 when creation fails.
 */
#include <windows.h>

#include "engine/engine_callback.h"
#include "launcher/launcher_state.h"
#include "launcher/main_window.h"

int CreateMainWindow(HINSTANCE instance, int showCommand) {
  launcherInstance = instance;
  mainWindow = CreateWindowExA(0, MAIN_CLASS_NAME, "Patch", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (mainWindow == nullptr) {
    return 0;
  }
  engineCallback = EngineCallback;
  // Centred while still hidden, so the window does not appear in one place and then jump.
  CenterWindowOverParent(mainWindow);
  ShowWindow(mainWindow, showCommand);
  UpdateWindow(mainWindow);
  return 1;
}
