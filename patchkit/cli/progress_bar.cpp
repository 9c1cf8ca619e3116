/*
 * Redraws a single stderr line in place: update() remembers the phase and permille it last drew
 * and skips a call that would look the same, while clear() blanks the line and forgets both, so
 * the next update() draws again.
 */
#include "patchkit/cli/progress_bar.h"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace vxcli {

ProgressBar::ProgressBar() : enabled_(isatty(2) != 0) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(const std::string& phase, uint64_t done, uint64_t total) {
  if (!enabled_) return;
  int permille = total ? int(done * 1000 / total) : 1000;
  if (phase == phase_ && permille == permille_) return;  // redraw only when it shows
  phase_ = phase;
  permille_ = permille;
  constexpr int kWidth = 30;
  // At 437 of 1000, permille is 437, filled is 13 and the text ends in 43.7%.
  int filled = permille * kWidth / 1000;
  std::fprintf(stderr, "\r%-24.24s [%.*s%*s] %3d.%d%%", phase.c_str(), filled, "##############################",
               kWidth - filled, "", permille / 10, permille % 10);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::wipeLine() {
  // The bar takes 64 characters, so 70 blanks cover it.
  if (isatty(2)) std::fprintf(stderr, "\r%*s\r", 70, "");
  std::fflush(stderr);
}

void ProgressBar::clear() {
  if (!drawn_) return;
  wipeLine();
  drawn_ = false;
  phase_.clear();
  permille_ = -1;
}

}  // namespace vxcli
