// The launcher's process-wide state. Everything runs on one thread, so these are plain variables:
// false, zero or null at start.
#pragma once
#include <windows.h>

#include "engine/patch_engine.h"
#include "resources/product_block.h"

// The product title: the game's window title and the %s of the not-installed message. Built in,
// or stamped into the launcher's resources by patchkit (launcher/product_resource.cpp).
extern char productTitle[PRODUCT_TITLE_MAX + 1];
// The one zero-length text: message-box caption, initial dialog texts, registry class, default answer.
extern const char EMPTY_TEXT[];

extern HWND mainWindow;
extern HINSTANCE launcherInstance;
extern PatchCallback engineCallback;

extern bool patchRunning;
extern bool abortRequested;
extern bool closeRequested;
extern bool startGameOnExit;

extern HWND progressDialog;
extern bool progressDialogOpen;
extern int progressPercent;

// Engine callback and warning policy state (see engine/engine_callback.cpp).
extern char currentFileName[MAX_PATH + 1];
extern char warningHeader[MAX_PATH + 1];
extern bool shellWarningUsed;
