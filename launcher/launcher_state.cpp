/*
 * Defines the launcher's shared variables once; all but the title and the empty text rely on
 * static zero initialisation.
 */
#include "launcher/launcher_state.h"

char productTitle[PRODUCT_TITLE_MAX + 1] = "Vantorix";
const char EMPTY_TEXT[] = "";

HWND mainWindow;
HINSTANCE launcherInstance;
PatchCallback engineCallback;

bool patchRunning;
bool abortRequested;
bool closeRequested;
bool startGameOnExit;

HWND progressDialog;
bool progressDialogOpen;
int progressPercent;

char currentFileName[MAX_PATH + 1];
char warningHeader[MAX_PATH + 1];
bool shellWarningUsed;
