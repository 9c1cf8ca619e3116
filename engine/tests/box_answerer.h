// Runs code on this thread that may show a message box, while a second thread waits for the box,
// reads it and answers it: the box is real, and so is its modal loop.
#pragma once
#include <functional>

#include "driver/message_box.h"

// What the box showed; window is null when none came before action returned.
vxdriver::MessageBoxView AnswerBoxDuring(const std::function<void()>& action, int button);
