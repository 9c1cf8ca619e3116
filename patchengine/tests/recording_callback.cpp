/*
 * Turns the engine's calls into a list that tests can examine and picks the pointer to answer
 * with. The static callback finds its Recorder through one file-wide pointer, set by the
 * constructor and cleared by the destructor, so a Recorder must be alive whenever a call comes in.
 * A call is stored first and then shown to onCall and stopWhen, so both can already find it in
 * calls.
 */
#include "patchengine/tests/recording_callback.h"

#include <cstring>
#include <stdexcept>

namespace engine_test {

namespace {

Recorder* active = nullptr;
char emptyAnswer[] = "";
char yesAnswer[] = "Y";

}  // namespace

Recorder::Recorder() {
  if (active) throw std::logic_error("one Recorder at a time");
  active = this;
}

Recorder::~Recorder() { active = nullptr; }

size_t Recorder::count(DWORD id) const {
  size_t n = 0;
  for (const Call& c : calls) n += c.id == id;
  return n;
}

std::vector<std::string> Recorder::texts(DWORD id) const {
  std::vector<std::string> found;
  for (const Call& c : calls)
    if (c.id == id) found.push_back(c.text);
  return found;
}

void* __stdcall Recorder::callback(DWORD id, void* parameter) {
  Recorder& self = *active;
  Call call;
  call.id = id;
  // The parameter is untyped, so the identifier decides how it is read: as text, as 16 bits or as
  // 32 bits.
  switch (id) {
    case 1:
    case 2:
    case 4:
    case 7:
      call.text = static_cast<const char*>(parameter);
      break;
    case 5:
    case 9:
      call.value = *static_cast<const uint16_t*>(parameter);
      break;
    case 6:
      call.value = *static_cast<const DWORD*>(parameter);
      break;
    default:
      break;
  }
  self.calls.push_back(call);
  // The launcher converts these texts in place; the engine must not mind.
  if (id == 2 || id == 4) std::memset(parameter, '#', call.text.size());
  if (self.onCall) self.onCall(call);
  // Once stopped is set, stopWhen is not asked again and the answer stays null.
  if (!self.stopped && self.stopWhen && self.stopWhen(call)) self.stopped = true;
  if (self.stopped) return nullptr;
  return id == 19 ? yesAnswer : emptyAnswer;
}

}  // namespace engine_test
