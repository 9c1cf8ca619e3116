// What the applier tells whoever runs it. The engine maps this onto the launcher's callback
// protocol, patchkit onto its console. Every call may answer Stop: the run then undoes whatever it
// did and ends with ResultCode::Aborted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vxapply {

enum class Answer { Continue, Stop };

// Codes and titles of the warning catalogue in docs/engine-results.md.
struct WarningKind {
  const char* code;   // "wpt0015"
  const char* title;  // a few words
};
extern const WarningKind kFileMissing;     // wpt0015
extern const WarningKind kUnknownState;    // wpt0036
extern const WarningKind kSourceUnusable;  // wpt0037
extern const WarningKind kFolderKept;      // wpt0022

struct Warning {
  WarningKind kind;
  std::string path;  // relative, '/' between components, as in the patch
  std::string text;  // one or two sentences for a person
};

class ApplyObserver {
 public:
  virtual ~ApplyObserver() = default;
  // The patch is being read and checked, before anything else.
  virtual Answer verifying(uint64_t done, uint64_t total) {
    (void)done, (void)total;
    return Answer::Continue;
  }
  // The game folder is being compared with the patch's releases: once at the start, then again
  // after every 16 MiB of files read.
  virtual Answer searching() { return Answer::Continue; }
  // A file that the patch would change is not as expected. Continue leaves it as it is.
  virtual Answer warning(const Warning& warning) {
    (void)warning;
    return Answer::Continue;
  }
  // How many new files are about to be made; each then gets begin, progress and done.
  virtual Answer fileCount(size_t count) {
    (void)count;
    return Answer::Continue;
  }
  virtual Answer fileBegin(const std::string& path) {
    (void)path;
    return Answer::Continue;
  }
  // 0 to 1, at most 257 times per file, the last time with 1.
  virtual Answer fileProgress(double fraction) {
    (void)fraction;
    return Answer::Continue;
  }
  virtual Answer fileDone() { return Answer::Continue; }
  // The patch data is damaged; nothing in the folder was touched.
  virtual Answer corruptPatch(const std::string& text) {
    (void)text;
    return Answer::Continue;
  }
  // The run failed and is being undone; the result says how.
  virtual Answer error(const std::string& text) {
    (void)text;
    return Answer::Continue;
  }
};

}  // namespace vxapply
