/*
 * Turns the applier's reports into calls of one callback, and the pointer it returns into Stop or
 * Continue. Reports without text go through call, those with text through callWithText, which
 * builds on it; a report made of several calls ends at the first Stop. State kept between calls
 * holds back repeats: the last verify step, the last name sent, and whether a file is open, which
 * fileBegin sets and fileDone clears.
 */
#include "patchengine/callback_observer.h"

#include <algorithm>
#include <vector>

#include "winio/code_page_text.h"

namespace vxengine {

using vxapply::Answer;
using vxwinio::utf8ToOem;

namespace {

// Scales 0.0..1.0 to 0..32768 and cuts off the remainder: 0.5 gives 16384. The clamp keeps the
// result within 16 bits.
uint16_t progressValue(double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  return static_cast<uint16_t>(fraction * 32768.0);
}

}  // namespace

std::string launcherFileName(const std::string& utf8Path) {
  std::string name = utf8Path;
  std::replace(name.begin(), name.end(), '/', '\\');
  return utf8ToOem(name);
}

Answer CallbackObserver::call(DWORD identifier, void* parameter) {
  return callback_(identifier, parameter) == nullptr ? Answer::Stop : Answer::Continue;
}

Answer CallbackObserver::callWithText(DWORD identifier, const std::string& oemText) {
  std::vector<char> copy(oemText.begin(), oemText.end());
  copy.push_back('\0');
  return call(identifier, copy.data());
}

Answer CallbackObserver::verifying(uint64_t done, uint64_t total) {
  if (!verifyingAnnounced_) {
    verifyingAnnounced_ = true;
    if (call(PATCH_CB_SEARCHING, nullptr) == Answer::Stop) return Answer::Stop;
  }
  // A call per 1/256 of the patch at most.
  unsigned step = total == 0 ? 256u : static_cast<unsigned>(std::min<uint64_t>(done * 256 / total, 256));
  // With a total of 1000, 299 and 300 both give step 76, so the second is not sent; 76 itself goes
  // out as 9728. The field starts at ~0u, outside 0..256, so step 0 is reported too.
  if (step == lastVerifyStep_) return Answer::Continue;
  lastVerifyStep_ = step;
  uint16_t value = progressValue(step / 256.0);
  return call(PATCH_CB_VERIFYING, &value);
}

Answer CallbackObserver::searching() { return call(PATCH_CB_SEARCHING, nullptr); }

// The launcher judges a warning by the name it received last with identifier 7, so the warning's
// own file is named first when it is not the one being worked on.
Answer CallbackObserver::announce(const std::string& path) {
  std::string name = launcherFileName(path);
  if (name == announcedPath_) return Answer::Continue;
  announcedPath_ = name;
  return callWithText(PATCH_CB_FILE_BEGIN, name);
}

Answer CallbackObserver::warning(const vxapply::Warning& warning) {
  if (announce(warning.path) == Answer::Stop) return Answer::Stop;
  std::string header = std::string("warning ") + warning.kind.code + ": " + warning.kind.title;
  if (callWithText(PATCH_CB_WARNING_HEADER, utf8ToOem(header)) == Answer::Stop) return Answer::Stop;
  if (callWithText(PATCH_CB_WARNING, utf8ToOem(warning.text)) == Answer::Stop) return Answer::Stop;
  // Outside a file, the begin that announce sent needs its own done. Clearing the name lets a
  // second warning on the same path announce it again.
  if (inFile_) return Answer::Continue;
  announcedPath_.clear();
  return call(PATCH_CB_FILE_DONE, nullptr);
}

Answer CallbackObserver::fileCount(size_t count) {
  // The launcher gets a pointer to this local, valid only during the call.
  DWORD value = static_cast<DWORD>(count);
  return call(PATCH_CB_FILE_COUNT, &value);
}

Answer CallbackObserver::fileBegin(const std::string& path) {
  inFile_ = true;
  // Forgetting the last name makes announce send this one even if it is the same.
  announcedPath_.clear();
  return announce(path);
}

Answer CallbackObserver::fileProgress(double fraction) {
  uint16_t value = progressValue(fraction);
  return call(PATCH_CB_PROGRESS, &value);
}

Answer CallbackObserver::fileDone() {
  inFile_ = false;
  announcedPath_.clear();
  return call(PATCH_CB_FILE_DONE, nullptr);
}

Answer CallbackObserver::corruptPatch(const std::string& text) {
  static_cast<void>(text);  // the launcher shows its own fixed text for this identifier
  return patchDamaged();
}

Answer CallbackObserver::error(const std::string& text) { return callWithText(PATCH_CB_ERROR, utf8ToOem(text)); }

Answer CallbackObserver::patchNotFound() { return call(PATCH_CB_CORRUPT_13, nullptr); }

Answer CallbackObserver::patchDamaged() { return call(PATCH_CB_CORRUPT_14, nullptr); }

}  // namespace vxengine
