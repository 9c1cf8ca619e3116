// Speaks the launcher's callback protocol for the applier: what it reports becomes identifiers and
// OEM text, and a null answer from the launcher becomes Stop.
#pragma once
#include <string>

#include "engine/patch_engine.h"
#include "patchapply/apply_observer.h"

namespace vxengine {

// Identifiers of our own among those the launcher ignores: the patch is being checked (parameter:
// a 16-bit progress as for identifier 5), so the launcher keeps its windows alive and can cancel.
constexpr DWORD PATCH_CB_VERIFYING = 9;

class CallbackObserver : public vxapply::ApplyObserver {
 public:
  explicit CallbackObserver(PatchCallback callback) : callback_(callback) {}

  vxapply::Answer verifying(uint64_t done, uint64_t total) override;
  vxapply::Answer searching() override;
  vxapply::Answer warning(const vxapply::Warning& warning) override;
  vxapply::Answer fileCount(size_t count) override;
  vxapply::Answer fileBegin(const std::string& path) override;
  vxapply::Answer fileProgress(double fraction) override;
  vxapply::Answer fileDone() override;
  vxapply::Answer corruptPatch(const std::string& text) override;
  vxapply::Answer error(const std::string& text) override;

  // Damaged data found before the applier runs: identifier 13 when there is nothing of ours behind
  // the image, 14 when our data is there but fails its checks.
  vxapply::Answer patchNotFound();
  vxapply::Answer patchDamaged();

 private:
  vxapply::Answer call(DWORD identifier, void* parameter);
  // Texts go in a copy of our own: the launcher may write into those of identifiers 2 and 4.
  vxapply::Answer callWithText(DWORD identifier, const std::string& oemText);
  vxapply::Answer announce(const std::string& path);

  PatchCallback callback_;
  bool verifyingAnnounced_ = false;
  bool inFile_ = false;
  std::string announcedPath_;  // the last path sent with identifier 7
  unsigned lastVerifyStep_ = ~0u;
};

// A patch path as the launcher shows and matches it: backslashes, OEM code page.
std::string launcherFileName(const std::string& utf8Path);

}  // namespace vxengine
