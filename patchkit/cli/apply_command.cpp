/*
 * Runs the apply command: it takes the words apart, opens the patch and the folder, and hands both
 * to the applier with an observer that turns callbacks into a progress bar, printed warnings and
 * counts. The observer also remembers whether its own answer stopped the run, which the result
 * code alone does not tell. The exit code is chosen from both, and the closing message then
 * follows from the exit code.
 */
#include <cstdio>

#include "patchapply/apply.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/folder_access.h"
#include "patchkit/cli/patch_file.h"
#include "patchkit/cli/progress_bar.h"

namespace vxcli {
namespace {

// The applier's reports on the console: a bar while it works, warnings and errors on stderr.
class ConsoleObserver : public vxapply::ApplyObserver {
 public:
  explicit ConsoleObserver(bool keepGoing) : keepGoing_(keepGoing) {}

  vxapply::Answer verifying(uint64_t done, uint64_t total) override {
    bar_.update("checking the patch", done, total);
    return vxapply::Answer::Continue;
  }
  vxapply::Answer searching() override {
    bar_.update("identifying files", 0, 1);
    return vxapply::Answer::Continue;
  }
  vxapply::Answer warning(const vxapply::Warning& w) override {
    // The bar and the warning share stderr, so the bar goes first.
    bar_.clear();
    ++warnings_;
    std::fprintf(stderr, "warning %s: %s: %s\n", w.kind.code, w.path.c_str(), w.text.c_str());
    if (keepGoing_) return vxapply::Answer::Continue;
    // Set only here, so that exitCodeOf can tell a stop over an unexpected file from any other
    // abort.
    stoppedOnWarning_ = true;
    return vxapply::Answer::Stop;
  }
  vxapply::Answer fileCount(size_t count) override {
    files_ = count;
    return vxapply::Answer::Continue;
  }
  vxapply::Answer fileBegin(const std::string&) override {
    fraction_ = 0;
    return vxapply::Answer::Continue;
  }
  vxapply::Answer fileProgress(double fraction) override {
    fraction_ = fraction;
    // Progress is passed in whole numbers, so each file counts as 1000 units: with 4 files, 1
    // written and the next half done, this reports 1500 of 4000.
    bar_.update("writing new files", uint64_t((double(written_) + fraction_) * 1000), uint64_t(files_) * 1000);
    return vxapply::Answer::Continue;
  }
  vxapply::Answer fileDone() override {
    ++written_;
    return vxapply::Answer::Continue;
  }
  // Nothing is printed in these two, because runApply reports the failure once, from the result,
  // after applyPatch has returned.
  vxapply::Answer corruptPatch(const std::string&) override { return vxapply::Answer::Continue; }
  vxapply::Answer error(const std::string&) override { return vxapply::Answer::Continue; }

  void finish() { bar_.clear(); }
  bool stoppedOnWarning() const { return stoppedOnWarning_; }
  size_t written() const { return written_; }
  size_t warnings() const { return warnings_; }

 private:
  bool keepGoing_;
  bool stoppedOnWarning_ = false;
  size_t files_ = 0, written_ = 0, warnings_ = 0;
  double fraction_ = 0;
  ProgressBar bar_;
};

// Aborted stands for two outcomes: with the observer's flag set it means that a file was not as
// expected (4), without it that the update was undone (5).
int exitCodeOf(const vxapply::ApplyResult& result, bool stoppedOnWarning) {
  switch (result.code) {
    case vxapply::ResultCode::Ok:
      return kExitOk;
    case vxapply::ResultCode::Aborted:
      return stoppedOnWarning ? kExitUnknownFolder : kExitRolledBack;
    case vxapply::ResultCode::CorruptPatch:
      return kExitBadPatch;
    case vxapply::ResultCode::AnotherUpdateRunning:
      return kExitBusy;
    // These two must not fall through to the default: runApply tells the user that the folder is
    // as it was whenever the code is kExitRolledBack.
    case vxapply::ResultCode::RollbackIncomplete:
    case vxapply::ResultCode::RecoveryFailed:
      return kExitFailed;
    default:
      return kExitRolledBack;  // every other failure was undone before it was reported
  }
}

}  // namespace

int runApply(const Args& args) {
  CommandLine line(args, {}, {"--help", "--keep-going"});
  if (printedHelp(line, "apply")) return kExitOk;
  if (line.operands().size() != 2) throw UsageError("apply takes a patch file and a folder");
  const std::string& folderPath = line.operands()[1];
  PatchFile patch = openPatchFile(line.operands()[0]);
  std::unique_ptr<vxapply::FileSystem> folder = vxbuild::openFolder(pathArgument(folderPath));
  ConsoleObserver observer(line.has("--keep-going"));
  vxapply::ApplyResult result = vxapply::applyPatch(patch.source(), patch.offset, *folder, observer);
  observer.finish();
  int code = exitCodeOf(result, observer.stoppedOnWarning());
  if (code == kExitOk && result.changedNothing) {
    // With --keep-going a run can write nothing and still have met unknown files, so "already up
    // to date" is said only when there were no warnings.
    if (observer.warnings())
      std::printf("%s: nothing changed; files left as they are: %zu\n", folderPath.c_str(), observer.warnings());
    else
      std::printf("%s: already up to date\n", folderPath.c_str());
  } else if (code == kExitOk) {
    std::printf("%s: updated, %zu files written\n", folderPath.c_str(), observer.written());
  } else if (code == kExitUnknownFolder) {
    std::fprintf(stderr,
                 "patchkit apply: %s: a file is not as the patch expects; nothing was changed "
                 "(--keep-going leaves such files as they are)\n",
                 folderPath.c_str());
  } else {
    std::fprintf(stderr, "patchkit apply: %s: %s%s%s\n", folderPath.c_str(), vxapply::resultName(result.code),
                 result.message.empty() ? "" : ": ", result.message.c_str());
    // Only this code promises an unchanged folder; a bad patch, a busy folder or an incomplete
    // rollback gets just the result's name and message.
    if (code == kExitRolledBack) std::fprintf(stderr, "the folder is as it was before\n");
  }
  return code;
}

}  // namespace vxcli
