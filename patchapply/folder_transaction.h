// Changes a game folder as one transaction. New files are staged in a work folder inside the game
// folder (same volume, so putting them in place is a rename), the journal beside them records the
// plan, and nothing outside the work folder is touched before the plan is on disk. Replaced and
// removed files are only moved aside until every step is done, so undoing is renaming back.
//
// Undoing and finishing look at what is on disk rather than at how far a run got, so the same code
// rolls back a failed run in-process and an interrupted one found later by recoverFolder, and both
// may be repeated after being interrupted themselves.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "patchapply/file_system.h"
#include "patchapply/journal.h"

namespace vxapply {

// Our own folder in the game folder; patch paths may not use this name.
extern const char* const kWorkFolder;
std::string journalPath();
std::string stagedPath(size_t step);    // where step's new file waits
std::string keptAsidePath(size_t step);  // where the file step replaces or removes is kept

class FolderTransaction {
 public:
  // Steps run in their order and are undone in reverse; PutFile steps need their file staged.
  FolderTransaction(FileSystem& fs, std::vector<Step> steps);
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
  FileSystem& fs_;
  std::vector<Step> steps_;
  std::unique_ptr<JournalWriter> journal_;
  bool createdWorkFolder_ = false;
  Phase phase_ = Phase::Staging;
};

enum class Recovery { NothingPending, RolledBack, Completed };

// Brings a folder left by an interrupted run back to a consistent state: the old one if the
// interruption came before the commit point, the new one after it. Throws FsError on failure;
// the journal then stays for the next attempt.
Recovery recoverFolder(FileSystem& fs);

}  // namespace vxapply
