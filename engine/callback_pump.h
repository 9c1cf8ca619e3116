#pragma once

// Dispatches at most 10 waiting messages of the thread, WM_QUIT like any other, but remembers
// a retrieved WM_QUIT so that it is not lost to the launch sequence.
void PumpCallbackMessages();
// Posts the remembered WM_QUIT again, once; called after the engine has returned.
void RepostKeptQuit();
