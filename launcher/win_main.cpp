#include <windows.h>

#include "launcher/dll_search_restriction.h"
#include "launcher/launch_sequence.h"
#include "launcher/message_pump.h"
#include "launcher/product_resource.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
  RestrictDllSearchToSystem32();
  // Before anything is shown or looked up: the game this launcher updates may be stamped in.
  LoadProductResource(instance);
  // The resumption point: a quit message seen by the bounded pump ends the run here with its code,
  // leaving whatever window still exists to the end of the process.
  try {
    return RunLaunchSequence(instance, previousInstance, showCommand);
  } catch (const QuitUnwind& unwind) {
    return unwind.exitCode;
  }
}
