// Changes a game folder as one transaction. New files are staged in a work folder inside the game
// folder (same volume, so putting them in place is a rename), the journal beside them records the
// plan, and nothing outside the work folder is touched before the plan is on disk. Replaced and
// removed files are only moved aside until every step is done, so undoing is renaming back.
// No file of the game is ever written in place: one with more hard links (perhaps to a name
// outside the game folder) keeps its content under those names.
//
// Undoing and finishing look at what is on disk rather than at how far a run got, so the same code
// rolls back a failed run in-process and an interrupted one found later by recoverFolder, and both
// may be repeated after being interrupted themselves.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "patchapply/file_system.h"
#include "patchapply/journal.h"

namespace vxapply {

// Our own folder in the game folder; patch paths may not use this name.
extern const char* const kWorkFolder;
extern const char* const kJournalName;  // inside it
std::string journalPath();
std::string stagedPath(size_t step);     // where step's new file waits
std::string keptAsidePath(size_t step);  // where the file step replaces or removes is kept
std::string scratchPath(size_t n);       // the decoder's scratch file n, while a file is staged

class FolderTransaction {
 public:
  // Steps run in their order and are undone in reverse; PutFile steps need their file staged.
  // `originals` holds, per step, what was found at its path when the folder was surveyed; a file
  // to be replaced or removed must still be that one (size and stamp) when it is moved aside.
  FolderTransaction(FileSystem& fs, std::vector<Step> steps, const vxpatch::Hash256& patch,
                    std::vector<NodeInfo> originals);
  FolderTransaction(const FolderTransaction&) = delete;
  FolderTransaction& operator=(const FolderTransaction&) = delete;

  // Makes the work folder and writes the plan. Must precede everything else.
  void begin();
  // The file that a PutFile step will put in place, to be written, flushed and closed by the caller.
  std::unique_ptr<WritableFile> createStaged(size_t step);
  // Carries out every step, then discards what was kept aside and the work folder. Once the
  // committed mark is written the update stands: if tidying up fails after it, the result is
  // false and recovery finishes the tidying on the next run.
  [[nodiscard]] bool commit();
  // Undoes whatever was done so far; the folder is as before and the work folder gone.
  void rollback();

 private:
  void doStep(size_t i);
  FileSystem& fs_;
  std::vector<Step> steps_;
  vxpatch::Hash256 patch_;
  std::vector<NodeInfo> originals_;
  std::unique_ptr<JournalWriter> journal_;
  bool createdWorkFolder_ = false;
  Phase phase_ = Phase::Staging;
};

// A file to be replaced or removed was written by someone else after the folder was surveyed.
struct ChangedMeanwhile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A work folder whose journal cannot be trusted, in a folder that is not wholly known either.
struct UntrustedWorkFolder : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Recovery { NothingPending, RolledBack, Completed, SetAside };

// Brings a folder left by an interrupted run of this patch back to a consistent state: the old
// one if the interruption came before the commit point, the new one after it. A work folder whose
// journal is missing or not to be trusted (journalDistrust) is never acted on: when
// `folderIsKnown` says every path of the patch holds an old or the new version, it holds nothing
// of value and is renamed aside (never deleted: we may not have made it); otherwise
// UntrustedWorkFolder, with nothing touched. Throws FsError on failure; the journal then stays.
Recovery recoverFolder(FileSystem& fs, const vxpatch::Manifest& manifest, const std::function<bool()>& folderIsKnown);

}  // namespace vxapply
