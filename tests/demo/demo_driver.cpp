// Drives one update run as a player would: Proceed in the release notes, OK in the result box, and
// takes screenshots of the release notes, of the progress dialog half-way through a file, and of
// the result box. Exits 0 when the update reported success, ended with 0 and started the game.
// Usage: demo_driver UPDATE_EXE SHOTS_FOLDER
#include <cmath>
#include <cstdio>
#include <string>

#include "dialogs/dialog_ids.h"
#include "driver/driver.h"

using namespace vxdriver;

namespace {

int Fail(const char* what) {
  std::printf("demo driver: %s\n", what);
  return 1;
}

// The share of the bar's interior that is red, from 0 to 1.
double RedShare(HWND bar) {
  const Picture p = captureWindow(bar);
  if (p.width < 3 || p.height < 3) return 0;
  int red = 0;
  for (int x = 1; x < p.width - 1; ++x) red += p.at(x, p.height / 2) == rgb(255, 0, 0);
  return static_cast<double>(red) / (p.width - 2);
}

// Lets the launcher run in short slices and looks at the bar between them, so a fast update still
// shows a frame near the middle of some file. Keeps the frame closest to half-way.
void CaptureHalfWay(const ChildProcess& update, HWND dialog, const std::string& path) {
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, update.threadId());
  HWND bar = childWithId(dialog, IDC_PROGRESS_BAR);
  double best = -1;
  while (IsWindow(dialog) && !findMessageBox(update.processId()) && !update.hasExited()) {
    if (thread) SuspendThread(thread);
    const double share = RedShare(bar);
    if (share > 0 && share < 1 && std::abs(share - 0.5) < std::abs(best - 0.5)) {
      const Picture shot = captureWindow(dialog);
      if (saveBitmap(shot, path)) best = share;
    }
    if (thread) ResumeThread(thread);
    Sleep(thread ? 2 : 0);
  }
  if (thread) CloseHandle(thread);
  if (best < 0) saveBitmap(captureWindow(dialog), path);  // not one frame in between: the last state
  std::printf("progress screenshot at %.0f%% of a file\n", best < 0 ? 0 : best * 100);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: demo_driver UPDATE_EXE SHOTS_FOLDER");
  const std::string shots = std::string(argv[2]) + "\\";
  try {
    ChildProcess update(argv[1]);
    HWND intro = waitForTopLevelWindow(dialogWithControl(update.processId(), IDC_PROCEED));
    if (!intro) return Fail("the release notes did not appear");
    Sleep(300);  // let the dialog finish painting before the picture is taken
    saveBitmap(captureWindow(intro), shots + "intro.bmp");
    postCommand(intro, IDC_PROCEED);

    HWND progress = waitForTopLevelWindow(dialogWithControl(update.processId(), IDC_PROGRESS_BAR));
    if (progress) CaptureHalfWay(update, progress, shots + "progress.bmp");

    HWND box = waitForMessageBox(update.processId(), 120000);
    if (!box) return Fail("no result box appeared");
    const MessageBoxView view = readMessageBox(box);
    saveBitmap(captureWindow(box), shots + "result.bmp");
    std::printf("result box: \"%s\"\n", view.text.c_str());
    answerMessageBox(box, IDOK);
    const auto code = update.exitCodeWithin(60000);
    if (!code) return Fail("the update did not end");
    std::printf("exit code: %lu\n", static_cast<unsigned long>(*code));

    WindowMatch game;
    game.title = "Vantorix";
    HWND gameWindow = waitForTopLevelWindow(game, 30000);
    std::printf("game window: %s\n", gameWindow ? "shown" : "not shown");
    if (gameWindow) {
      requestClose(gameWindow, CloseRequest::Message);
      waitUntilNoWindow(game);
    }
    if (view.text != "Patch Successful!" || *code != 0 || !gameWindow) return Fail("the update did not succeed");
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
