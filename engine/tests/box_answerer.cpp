/*
 * Runs the action on the calling thread while a second thread looks for a message box of this
 * process every 10 ms, reads and answers the first one, and ends.
 */
#include "box_answerer.h"

#include <windows.h>

#include <atomic>
#include <thread>

vxdriver::MessageBoxView AnswerBoxDuring(const std::function<void()>& action, int button) {
  std::atomic<bool> done{false};
  vxdriver::MessageBoxView seen;
  std::thread answerer([&] {
    while (!done) {
      HWND box = vxdriver::findMessageBox(GetCurrentProcessId());
      if (box) {
        seen = vxdriver::readMessageBox(box);
        vxdriver::answerMessageBox(box, button);
        return;
      }
      Sleep(10);
    }
  });
  action();
  // Ends the search when no box came; the join then makes sure that seen is no longer being
  // written when it is returned.
  done = true;
  answerer.join();
  return seen;
}
