// Drives one update run as a player would: Proceed in the release notes, OK in every box that
// follows, and takes screenshots of the release notes, of the progress dialog half-way through a
// file, and of the boxes. Exits 0 when the run went as the expected outcome says: the boxes' texts
// in order, the exit code, and whether the game was started.
// Usage: demo_driver UPDATE_EXE SHOTS_FOLDER [success|corrupt]   (default: success)
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/dialog_ids.h"
#include "driver/driver.h"

using namespace vxdriver;

namespace {

int Fail(const char* what) {
  std::printf("demo driver: %s\n", what);
  return 1;
}

struct Outcome {
  const char* name;
  std::vector<std::vector<std::string>> boxes;  // the boxes in order, each with the texts it may show
  DWORD exitCode;
  bool startsGame;
};

// Damaged patch data may be found by either of the engine's two checks.
const Outcome kOutcomes[] = {
    {"success", {{"Patch Successful!"}}, 0, true},
    {"corrupt",
     {{"Callback 0x0d:  Patch is corrupt.", "Callback 0x0e:  Patch is corrupt."}, {"Update Aborted"}},
     1,
     false},
};

const Outcome* OutcomeNamed(const std::string& name) {
  for (const Outcome& o : kOutcomes)
    if (name == o.name) return &o;
  return nullptr;
}

bool OneOf(const std::string& text, const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (text == t) return true;
  return false;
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

// Answers every box with OK, once read and captured, until the update ends (or a time-out passes);
// true when they came as expected, in number and text.
bool AnswerBoxes(ChildProcess& update, const Outcome& expected, const std::string& shots) {
  size_t count = 0;
  bool asExpected = true;
  for (;;) {
    HWND box = nullptr;
    if (!pollUntil([&] { return update.hasExited() || (box = findMessageBox(update.processId())); }, 120000)) break;
    if (!box) break;
    const MessageBoxView view = readMessageBox(box);
    ++count;
    const std::string name = count == 1 ? "result" : "result" + std::to_string(count);
    saveBitmap(captureWindow(box), shots + name + ".bmp");
    std::printf("result box: \"%s\"\n", view.text.c_str());
    if (count > expected.boxes.size() || !OneOf(view.text, expected.boxes[count - 1])) asExpected = false;
    answerMessageBox(box, IDOK);
    // The next box must not be this one again, on its way out.
    pollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  }
  if (count != expected.boxes.size()) {
    std::printf("demo driver: %zu boxes, expected %zu\n", count, expected.boxes.size());
    return false;
  }
  return asExpected;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return Fail("usage: demo_driver UPDATE_EXE SHOTS_FOLDER [success|corrupt]");
  const Outcome* expected = OutcomeNamed(argc == 4 ? argv[3] : "success");
  if (!expected) return Fail("no such outcome");
  const std::string shots = std::string(argv[2]) + "\\";
  // Wine starts its desktop process when a program of the session first needs it; started now,
  // it is not counted among the programs the update started.
  GetDesktopWindow();
  try {
    ChildProcess update(argv[1]);
    HWND intro = waitForTopLevelWindow(dialogWithControl(update.processId(), IDC_PROCEED));
    if (!intro) return Fail("the release notes did not appear");
    Sleep(300);  // let the dialog finish painting before the picture is taken
    saveBitmap(captureWindow(intro), shots + "intro.bmp");
    postCommand(intro, IDC_PROCEED);

    HWND progress = waitForTopLevelWindow(dialogWithControl(update.processId(), IDC_PROGRESS_BAR));
    if (progress) CaptureHalfWay(update, progress, shots + "progress.bmp");

    const bool boxesAsExpected = AnswerBoxes(update, *expected, shots);
    const auto code = update.exitCodeWithin(60000);
    if (!code) return Fail("the update did not end");
    std::printf("exit code: %lu\n", static_cast<unsigned long>(*code));

    bool gameAsExpected;
    if (expected->startsGame) {
      WindowMatch game;
      game.title = "Vantorix";
      HWND gameWindow = waitForTopLevelWindow(game, 30000);
      std::printf("game window: %s\n", gameWindow ? "shown" : "not shown");
      gameAsExpected = gameWindow != nullptr;
      if (gameWindow) {
        requestClose(gameWindow, CloseRequest::Message);
        waitUntilNoWindow(game);
      }
    } else {
      // The launcher starts the game before it ends, so by now any start has been counted.
      const DWORD programs = update.processesEverStarted() - 1;
      std::printf("programs the update started: %lu\n", static_cast<unsigned long>(programs));
      gameAsExpected = programs == 0;
    }
    if (!boxesAsExpected || *code != expected->exitCode || !gameAsExpected)
      return Fail("the update did not end as expected");
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
