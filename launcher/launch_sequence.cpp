#include "launcher/launch_sequence.h"

#include <windows.h>

#include "dialogs/dialog_ids.h"
#include "dialogs/intro_dialog.h"
#include "dialogs/progress_dialog.h"
#include "engine/engine_loader.h"
#include "launcher/engine_tail.h"
#include "launcher/game_start.h"
#include "launcher/launcher_state.h"
#include "launcher/main_window.h"
#include "launcher/message_pump.h"
#include "registry/installation.h"
#include "registry/version_record.h"

static void ShowNotice(const char* text, UINT style) { MessageBoxA(mainWindow, text, EMPTY_TEXT, style); }

static void WaitWhileGameRuns() {
  do {
    PumpMessagesOrQuit();
  } while (FindWindowA(nullptr, productTitle) != nullptr);
}

static void ReportNotInstalled() {
  char text[1024];
  wsprintfA(text, "%s is not properly installed.", productTitle);
  ShowNotice(text, MB_OK);
}

static void ReportEngineResult(DWORD result) {
  switch (result) {
    case PATCH_RESULT_OK:
      ShowNotice(WriteVersionRecord() ? "Patch Successful!" : "Could not update registry.  Patch complete.",
                 MB_OK | MB_ICONINFORMATION);
      startGameOnExit = true;
      break;
    case PATCH_RESULT_ABORTED:
      break;
    case PATCH_RESULT_NO_ENGINE:
      ShowNotice("Could not extract DLL.  Unable to continue.", MB_OK | MB_ICONINFORMATION);
      break;
    default:
      ShowNotice("Patch was unsuccessful.", MB_OK | MB_ICONINFORMATION);
      break;
  }
}

// Runs the engine with the progress dialog open and reports its result. Returns false when the user
// closed the main window or aborted meanwhile: the run then ends without a report.
static bool PatchGame(const char (&tail)[MAX_PATH]) {
  patchRunning = true;
  abortRequested = false;
  ShowProgressDialog();
  DWORD result = RunPatchEngine(tail, engineCallback, 1);
  patchRunning = false;
  if (closeRequested) {
    DestroyWindow(mainWindow);
    return false;
  }
  if (abortRequested) {
    ShowNotice("Update Aborted", MB_OK | MB_ICONINFORMATION);
    DestroyWindow(mainWindow);
    return false;
  }
  PumpMessagesOrQuit();
  ReportEngineResult(result);
  return true;
}

static int RunFinalMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

int RunLaunchSequence(HINSTANCE instance, HINSTANCE previousInstance, int showCommand) {
  if (previousInstance == nullptr && !RegisterMainClass(instance)) {
    return 0;
  }
  if (!CreateMainWindow(instance, showCommand)) {
    return 0;
  }
  WaitWhileGameRuns();
  if (DialogBoxParamA(instance, "INTRO", nullptr, IntroDialogProc, 0) == IDC_QUIT) {
    return 0;
  }
  char tail[MAX_PATH];
  // A folder too long for the tail cannot be handed to the engine whole: not a usable installation.
  if (!LocateInstallation() || !BuildEngineTail(InstallInfo.gameFolder, tail)) {
    ReportNotInstalled();
  } else {
    PumpMessagesOrQuit();
    // The pump may have destroyed the main window without reaching its quit message; the final
    // loop below still finds that message, while the engine's own pumps would swallow it.
    if (IsWindow(mainWindow) && !PatchGame(tail)) {
      return 1;
    }
  }
  PumpMessagesOrQuit();
  DestroyWindow(mainWindow);
  int exitCode = RunFinalMessageLoop();
  if (startGameOnExit) {
    StartGame(InstallInfo.exePath);
  }
  return exitCode;
}
