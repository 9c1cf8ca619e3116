// The engine's only line to the launcher: progress, messages, warnings, answers and the stop.
#include "engine/engine_callback.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "dialogs/progress_dialog.h"
#include "engine/callback_pump.h"
#include "engine/warning_policy.h"
#include "launcher/launcher_state.h"

namespace {

const char ANSWER_YES[] = "Y";

// A null text from the engine is taken as an empty one rather than followed.
char* TextParameter(void* parameter) {
  static char noText[1];
  return parameter ? static_cast<char*>(parameter) : noText;
}

// Keeps the end of a name that is too long: the warning policy judges a file by the end of
// its name, so a name cut at its front is still judged as the whole one would be.
void RememberFileName(const char* name) {
  size_t length = strlen(name);
  size_t keep = sizeof currentFileName - 1;
  const char* kept = length > keep ? name + (length - keep) : name;
  memcpy(currentFileName, kept, strlen(kept) + 1);
}

// Only the first 16 characters of a header are ever compared; the rest that fits is kept.
void RememberWarningHeader(const char* header) { snprintf(warningHeader, sizeof warningHeader, "%s", header); }

void ShowNotice(const char* text, const char* caption) { MessageBoxA(mainWindow, text, caption, MB_OK); }

void HandleIdentifier(DWORD identifier, void* parameter) {
  switch (identifier) {
    case PATCH_CB_WARNING_HEADER:
      RememberWarningHeader(TextParameter(parameter));
      break;
    case PATCH_CB_WARNING: {
      char* text = TextParameter(parameter);
      OemToCharA(text, text);
      DecideWarning(text);
      break;
    }
    case PATCH_CB_ERROR: {
      char* text = TextParameter(parameter);
      OemToCharA(text, text);
      MessageBoxA(mainWindow, text, "Patch Error", MB_OK | MB_ICONERROR);
      break;
    }
    case PATCH_CB_PROGRESS:
      if (parameter) SetProgressPercent(ProgressPercentOf(*static_cast<unsigned short*>(parameter)));
      break;
    case PATCH_CB_FILE_BEGIN: {
      RememberFileName(TextParameter(parameter));
      char statusLine[1024];
      snprintf(statusLine, sizeof statusLine, "Processing:  %s", currentFileName);
      SetProgressText(statusLine);
      break;
    }
    case PATCH_CB_FILE_DONE:
      SetProgressText(" ");
      SetProgressPercent(0);
      break;
    case PATCH_CB_CORRUPT_13:
      ShowNotice("Callback 0x0d:  Patch is corrupt.", "Abort");
      abortRequested = true;
      break;
    case PATCH_CB_CORRUPT_14:
      ShowNotice("Callback 0x0e:  Patch is corrupt.", "Abort");
      abortRequested = true;
      break;
    case PATCH_CB_PASSWORD_NEEDED:
      ShowNotice("This patch is password protected.", "Patch");
      break;
    case PATCH_CB_PASSWORD_WRONG:
      ShowNotice("Invalid password.", "Patch");
      break;
    case PATCH_CB_PROMPT:
      ShowNotice(TextParameter(parameter), "Patch");
      break;
    case PATCH_CB_WRONG_DISK:
      ShowNotice("Invalid disk.", "Patch");
      break;
    case PATCH_CB_FOLDER_NEEDED:
      ShowNotice("Need to know where to apply.", "Patch");
      break;
    case PATCH_CB_SEARCHING:
      SetProgressText("Searching for systems to update...");
      SetProgressPercent(0);
      break;
    default:
      break;
  }
}

}  // namespace

int ProgressPercentOf(unsigned short progress) { return (int(progress) * 100) >> 15; }

void* __stdcall EngineCallback(DWORD identifier, void* parameter) {
  PumpCallbackMessages();
  HandleIdentifier(identifier, parameter);
  PumpCallbackMessages();
  // Read once, here: a Cancel dispatched by either pump or a box of this call stops the engine now.
  if (abortRequested) return nullptr;
  return const_cast<char*>(identifier == PATCH_CB_QUESTION ? ANSWER_YES : EMPTY_TEXT);
}
