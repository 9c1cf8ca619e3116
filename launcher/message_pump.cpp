#include "launcher/message_pump.h"

#include <windows.h>

// Enough to keep the windows answering between the steps of the run without ever blocking it.
static const int PUMP_MESSAGE_LIMIT = 9;

void PumpMessagesOrQuit() {
  for (int count = 0; count < PUMP_MESSAGE_LIMIT; ++count) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      return;
    }
    if (message.message == WM_QUIT) {
      throw QuitUnwind{static_cast<int>(message.wParam)};
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
