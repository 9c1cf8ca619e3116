// The engine callback must keep the windows answering without ever leaving the engine call, so
// its pumps cannot act on WM_QUIT; the launch sequence gets the message back after the engine.
#include "engine/callback_pump.h"

#include <windows.h>

namespace {

const int CALLBACK_PUMP_LIMIT = 10;

bool quitKept;
WPARAM keptQuitCode;

}  // namespace

void PumpCallbackMessages() {
  MSG message;
  for (int i = 0; i < CALLBACK_PUMP_LIMIT; ++i) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return;
    // The first one counts: it is the one the launch sequence would have seen.
    if (message.message == WM_QUIT && !quitKept) {
      quitKept = true;
      keptQuitCode = message.wParam;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void RepostKeptQuit() {
  if (!quitKept) return;
  quitKept = false;
  PostQuitMessage(int(keptQuitCode));
}
