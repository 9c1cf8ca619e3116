// A one-line progress bar on stderr, drawn only when stderr is a terminal.
#pragma once
#include <cstdint>
#include <string>

namespace vxcli {

class ProgressBar {
 public:
  ProgressBar();
  ~ProgressBar();  // ends the line if one was drawn
  void update(const std::string& phase, uint64_t done, uint64_t total);
  void clear();  // before printing something else to the terminal
  // Wipes whatever bar is drawn on stderr, when it is a terminal; for a command stopped midway.
  static void wipeLine();

 private:
  bool enabled_;
  bool drawn_ = false;
  std::string phase_;
  int permille_ = -1;
};

}  // namespace vxcli
