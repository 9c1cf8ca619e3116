// A callback for the engine that records every call and answers as the launcher does: the empty
// text, "Y" for identifier 19, and null from the moment the test's condition says stop (corrupt data,
// identifiers 13 and 14, stops it unless the test says otherwise). The callback has no context
// pointer, so one Recorder is active at a time.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace engine_test {

struct Call {
  DWORD id = 0;
  std::string text;    // identifiers 1, 2, 4, 7: the OEM text received
  unsigned value = 0;  // 5 and 9: the 16-bit progress; 6: the count
};

class Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Asked after each call is recorded; true makes this and every later answer null.
  std::function<bool(const Call&)> stopWhen = [](const Call& c) { return c.id == 13 || c.id == 14; };
  // Runs on each call before the answer, e.g. to change the folder half-way.
  std::function<void(const Call&)> onCall;

  std::vector<Call> calls;
  bool stopped = false;

  size_t count(DWORD id) const;
  std::vector<std::string> texts(DWORD id) const;
  static void* __stdcall callback(DWORD id, void* parameter);
};

}  // namespace engine_test
