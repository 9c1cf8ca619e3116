#include "patchapply/folder_transaction.h"

#include <chrono>
#include <set>
#include <thread>

#include "patchapply/journal_check.h"
#include "patchformat/patch_path.h"

namespace vxapply {

const char* const kWorkFolder = vxpatch::kWorkFolderName;
const char* const kJournalName = "journal";

namespace {

const std::string kStagedPrefix = "new-";
const std::string kKeptPrefix = "old-";
const std::string kScratchPrefix = "scratch-";
const std::string kSetAsidePrefix = std::string(kWorkFolder) + "-set-aside-";
// A file deleted while another program holds it open with delete sharing keeps its name until
// that program closes it (Windows), so the emptied work folder is looked at again for a while.
constexpr int kEmptyFolderTries = 20;
constexpr auto kEmptyFolderWait = std::chrono::milliseconds(50);

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool exists(FileSystem& fs, const std::string& path) { return fs.stat(path).type != NodeType::Absent; }

// Each case reads the disk to see how far the step got, so it is right whether the step ran fully,
// partly or not at all, and when repeated.
void undoStep(FileSystem& fs, size_t i, const Step& step) {
  const std::string& path = step.path;
  switch (step.kind) {
    case StepKind::PutFile:
      if (!step.replaces) {
        if (!exists(fs, stagedPath(i)) && fs.stat(path).type == NodeType::File) fs.move(path, stagedPath(i));
        break;
      }
      [[fallthrough]];
    case StepKind::RemoveFile: {
      if (exists(fs, keptAsidePath(i))) {
        if (step.kind == StepKind::PutFile && exists(fs, path)) fs.move(path, stagedPath(i));
        fs.move(keptAsidePath(i), path);
      }
      NodeInfo now = fs.stat(path);
      if (step.wasReadOnly && now.type == NodeType::File && !now.readOnly) fs.setReadOnly(path, true);
      break;
    }
    case StepKind::MakeFolder:
      if (fs.stat(path).type == NodeType::Folder) fs.removeFolder(path);
      break;
    case StepKind::RemoveFolder:
      if (!exists(fs, path)) fs.makeFolder(path);
      break;
  }
}

void flushTouchedFolders(FileSystem& fs, const std::vector<Step>& steps) {
  std::set<std::string> folders{"", kWorkFolder};
  for (const Step& step : steps) folders.insert(parentPath(step.path));
  for (const std::string& folder : folders)
    if (fs.stat(folder).type == NodeType::Folder) fs.flushFolder(folder);
}

// Whether only the journal (or nothing) is left, waiting a little for names that are going.
bool emptiedApartFromJournal(FileSystem& fs) {
  for (int attempt = 0;; ++attempt) {
    bool empty = true;
    for (const std::string& name : fs.list(kWorkFolder)) empty = empty && name == kJournalName;
    if (empty) return true;
    if (attempt + 1 == kEmptyFolderTries) return false;
    std::this_thread::sleep_for(kEmptyFolderWait);
  }
}

// Removes the work folder and what we put there. Originals kept aside are only discarded once the
// update is committed; before that, finding one means something is wrong, and nothing is deleted.
// The journal goes last, once nothing else is left: until then the next run can finish the tidying.
void discardWorkFolder(FileSystem& fs, bool keptAsideDisposable) {
  NodeInfo folder = fs.stat(kWorkFolder);
  if (folder.type == NodeType::Absent) return;
  if (folder.type != NodeType::Folder)
    throw FsError(FsFailure::AlreadyExists, "use work folder", kWorkFolder, "a file has its name");
  std::vector<std::string> names = fs.list(kWorkFolder);
  for (const std::string& name : names) {
    std::string path = joinPath(kWorkFolder, name);
    if (name == kJournalName) continue;
    if (startsWith(name, kKeptPrefix) && !keptAsideDisposable)
      throw FsError(FsFailure::Other, "discard", path, "an original is still kept aside");
    if (!startsWith(name, kKeptPrefix) && !startsWith(name, kStagedPrefix) && !startsWith(name, kScratchPrefix))
      throw FsError(FsFailure::Other, "discard", path, "not made by the updater");
    if (fs.stat(path).readOnly) fs.setReadOnly(path, false);
    fs.removeFile(path);
  }
  if (!emptiedApartFromJournal(fs))
    throw FsError(FsFailure::InUse, "remove", kWorkFolder, "a file in it is still held open by another program");
  if (exists(fs, journalPath())) fs.removeFile(journalPath());
  fs.removeFolder(kWorkFolder);
  fs.flushFolder("");
}

void undoAll(FileSystem& fs, const std::vector<Step>& steps) {
  for (size_t i = steps.size(); i-- > 0;) undoStep(fs, i, steps[i]);
  flushTouchedFolders(fs, steps);
  discardWorkFolder(fs, false);
}

}  // namespace

std::string journalPath() { return joinPath(kWorkFolder, kJournalName); }
std::string stagedPath(size_t step) { return joinPath(kWorkFolder, kStagedPrefix + std::to_string(step)); }
std::string keptAsidePath(size_t step) { return joinPath(kWorkFolder, kKeptPrefix + std::to_string(step)); }
std::string scratchPath(size_t n) { return joinPath(kWorkFolder, kScratchPrefix + std::to_string(n)); }

FolderTransaction::FolderTransaction(FileSystem& fs, std::vector<Step> steps, const vxpatch::Hash256& patch,
                                     std::vector<NodeInfo> originals)
    : fs_(fs), steps_(std::move(steps)), patch_(patch), originals_(std::move(originals)) {
  originals_.resize(steps_.size());
}

// The file about to be moved aside must be the one the survey identified. Checked by size and
// stamp right before the move, not by holding it open: that works alike on every platform and
// costs one look per file (measured natively: 40 ms for 3000 files two folders deep, against 6 to
// 12 s for applying that patch, under 1%). A writer in the instant between look and move is not caught.
static void checkUnchanged(FileSystem& fs, const std::string& path, const NodeInfo& seen) {
  NodeInfo now = fs.stat(path);
  if (now.type != NodeType::File || now.size != seen.size || now.stamp != seen.stamp)
    throw ChangedMeanwhile("the file " + path + " was changed by another program during the update");
}

// Failures name the game's own path: the staged and kept names mean nothing to a player.
void FolderTransaction::doStep(size_t i) {
  const Step& step = steps_[i];
  const std::string& path = step.path;
  try {
    switch (step.kind) {
      case StepKind::PutFile:
        if (step.replaces) {
          checkUnchanged(fs_, path, originals_[i]);
          if (step.wasReadOnly) fs_.setReadOnly(path, false);
          fs_.move(path, keptAsidePath(i));
        }
        fs_.move(stagedPath(i), path);
        break;
      case StepKind::RemoveFile:
        checkUnchanged(fs_, path, originals_[i]);
        if (step.wasReadOnly) fs_.setReadOnly(path, false);
        fs_.move(path, keptAsidePath(i));
        break;
      case StepKind::MakeFolder:
        fs_.makeFolder(path);
        break;
      case StepKind::RemoveFolder:
        fs_.removeFolder(path);
        break;
    }
  } catch (const FsError& e) {
    if (e.path() == path) throw;
    static const char* const doing[] = {"", "put the new version of", "remove", "make folder", "remove folder"};
    throw FsError(e.failure(), doing[static_cast<int>(step.kind)], path);
  }
}

void FolderTransaction::begin() {
  fs_.makeFolder(kWorkFolder);
  createdWorkFolder_ = true;
  journal_ = std::make_unique<JournalWriter>(fs_, journalPath());
  journal_->writePlan(steps_, patch_);
  fs_.flushFolder(kWorkFolder);
  fs_.flushFolder("");
}

std::unique_ptr<WritableFile> FolderTransaction::createStaged(size_t step) { return fs_.createNew(stagedPath(step)); }

bool FolderTransaction::commit() {
  fs_.flushFolder(kWorkFolder);
  journal_->mark(Phase::Moving);
  phase_ = Phase::Moving;
  for (size_t i = 0; i < steps_.size(); ++i) doStep(i);
  flushTouchedFolders(fs_, steps_);
  journal_->mark(Phase::Committed);
  phase_ = Phase::Committed;
  try {
    journal_->close();
    journal_.reset();
    discardWorkFolder(fs_, true);
  } catch (const FsError&) {
    return false;
  }
  return true;
}

void FolderTransaction::rollback() {
  if (!createdWorkFolder_) return;
  if (phase_ == Phase::Moving && journal_) {
    try {
      journal_->mark(Phase::RollingBack);
    } catch (const FsError&) {
      // The disk is failing; undo all the same, as recovery would from the moving mark.
    }
  }
  journal_.reset();
  switch (phase_) {
    case Phase::Staging:
      discardWorkFolder(fs_, false);
      break;
    case Phase::Moving:
    case Phase::RollingBack:
      undoAll(fs_, steps_);
      break;
    case Phase::Committed:
      discardWorkFolder(fs_, true);
      break;
  }
  createdWorkFolder_ = false;
}

namespace {

// Renames the work folder to the first free name beside it, whatever it is (a link is renamed as
// the link).
void setAside(FileSystem& fs) {
  for (unsigned n = 1;; ++n) {
    std::string aside = kSetAsidePrefix + std::to_string(n);
    if (exists(fs, aside)) continue;
    fs.move(kWorkFolder, aside);
    fs.flushFolder("");
    return;
  }
}

}  // namespace

Recovery recoverFolder(FileSystem& fs, const vxpatch::Manifest& manifest, const std::function<bool()>& folderIsKnown) {
  NodeInfo work = fs.stat(kWorkFolder);
  if (work.type == NodeType::Absent) return Recovery::NothingPending;
  if (work.type == NodeType::Folder && fs.list(kWorkFolder).empty()) {
    // Left by a run whose tidying was cut short after the journal went.
    fs.removeFolder(kWorkFolder);
    fs.flushFolder("");
    return Recovery::NothingPending;
  }
  JournalContents journal;
  std::string distrust = "it is not a plain folder";
  if (work.type == NodeType::Folder) {
    journal = readJournal(fs, journalPath());
    distrust = journalDistrust(fs, journal, manifest);
    // Too short to hold a plan, alone in our folder: ours, cut off before it touched anything.
    if (journal.cutAtBirth && fs.list(kWorkFolder) == std::vector<std::string>{kJournalName}) {
      discardWorkFolder(fs, false);
      return Recovery::RolledBack;
    }
  }
  if (!distrust.empty()) {
    if (!folderIsKnown())
      throw UntrustedWorkFolder("the updater's folder " + std::string(kWorkFolder) +
                                " is not from an interrupted run of this patch (" + distrust +
                                ") and the game folder holds files this patch does not know; nothing was changed");
    setAside(fs);
    return Recovery::SetAside;
  }
  if (!journal.planComplete || journal.phase == Phase::Staging) {
    discardWorkFolder(fs, false);
    return Recovery::RolledBack;
  }
  if (journal.phase == Phase::Moving || journal.phase == Phase::RollingBack) {
    undoAll(fs, journal.steps);
    return Recovery::RolledBack;
  }
  discardWorkFolder(fs, true);
  return Recovery::Completed;
}

}  // namespace vxapply
