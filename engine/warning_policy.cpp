// What a warning from the engine means for the run depends on the file it concerns.
#include "engine/warning_policy.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_state.h"

// No name is the end of another, so a path matches at most one row. Built in; patchkit may stamp
// other names into the launcher's resources, read at start, and leaves unused rows empty.
char warningFileNames[PRODUCT_WARNING_FILE_COUNT][PRODUCT_WARNING_FILE_MAX + 1] = {
    "vxsim.dll",    "vxshell.dll",  "lumo.inf",     "lumweb2.dll", "lumlan2.dll",
    "lumdial2.dll", "lumport2.dll", "relnotes.txt", "lumo2.dll",
};

namespace {

// The two kinds of warning on vxshell.dll that are known to be harmless.
const char* const TOLERATED_HEADERS[] = {"warning wpt0036:", "warning wpt0015:"};
const size_t TOLERATED_HEADER_LENGTH = 16;

// Only A-Z fold: the result must not change with the user's locale.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualFolded(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool HeaderTolerated() {
  if (strnlen(warningHeader, TOLERATED_HEADER_LENGTH) < TOLERATED_HEADER_LENGTH) return false;
  for (const char* tolerated : TOLERATED_HEADERS) {
    if (EqualFolded(warningHeader, tolerated, TOLERATED_HEADER_LENGTH)) return true;
  }
  return false;
}

}  // namespace

int ClassifyWarningFile(const char* path) {
  size_t pathLength = strlen(path);
  for (int row = 0; row < PRODUCT_WARNING_FILE_COUNT; ++row) {
    size_t nameLength = strlen(warningFileNames[row]);
    // An empty row names no file; it would otherwise end every path.
    if (nameLength != 0 && pathLength >= nameLength &&
        EqualFolded(path + pathLength - nameLength, warningFileNames[row], nameLength)) {
      return row;
    }
  }
  return WARNING_ROW_UNLISTED;
}

void DecideWarning(const char* text) {
  bool tolerated = HeaderTolerated();
  // The name is shown as the engine sent it, in the OEM code page.
  char fatalCaption[1024];
  snprintf(fatalCaption, sizeof fatalCaption, "Patch Error - file \"%s\"", currentFileName);

  int row = ClassifyWarningFile(currentFileName);
  if (row == WARNING_ROW_UNLISTED) {
    if (MessageBoxA(mainWindow, text, "Patch Warning", MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL) {
      abortRequested = true;
    }
    return;
  }
  if (row == WARNING_ROW_GAME_SHELL && tolerated && !shellWarningUsed) {
    shellWarningUsed = true;
    return;
  }
  if (row == WARNING_ROW_GAME_CORE || row == WARNING_ROW_GAME_SHELL) {
    MessageBoxA(mainWindow, text, fatalCaption, MB_OK | MB_ICONWARNING);
    abortRequested = true;
  }
}
