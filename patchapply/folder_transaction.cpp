#include "patchapply/folder_transaction.h"

#include <set>

#include "patchformat/patch_path.h"

namespace vxapply {

const char* const kWorkFolder = vxpatch::kWorkFolderName;

namespace {

const std::string kStagedPrefix = "new-";
const std::string kKeptPrefix = "old-";
const std::string kJournalName = "journal";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool exists(FileSystem& fs, const std::string& path) { return fs.stat(path).type != NodeType::Absent; }

void doStep(FileSystem& fs, size_t i, const Step& step) {
  const std::string& path = step.path;
  switch (step.kind) {
    case StepKind::PutFile:
      if (step.replaces) {
        if (step.wasReadOnly) fs.setReadOnly(path, false);
        fs.move(path, keptAsidePath(i));
      }
      fs.move(stagedPath(i), path);
      break;
    case StepKind::RemoveFile:
      if (step.wasReadOnly) fs.setReadOnly(path, false);
      fs.move(path, keptAsidePath(i));
      break;
    case StepKind::MakeFolder: fs.makeFolder(path); break;
    case StepKind::RemoveFolder: fs.removeFolder(path); break;
  }
}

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

// Removes the work folder and what we put there. Originals kept aside are only discarded once the
// update is committed; before that, finding one means something is wrong, and nothing is deleted.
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
    if (!startsWith(name, kKeptPrefix) && !startsWith(name, kStagedPrefix))
      throw FsError(FsFailure::Other, "discard", path, "not made by the updater");
    if (fs.stat(path).readOnly) fs.setReadOnly(path, false);
    fs.removeFile(path);
  }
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

FolderTransaction::FolderTransaction(FileSystem& fs, std::vector<Step> steps)
    : fs_(fs), steps_(std::move(steps)) {}

void FolderTransaction::begin() {
  fs_.makeFolder(kWorkFolder);
  createdWorkFolder_ = true;
  journal_ = std::make_unique<JournalWriter>(fs_, journalPath());
  journal_->writePlan(steps_);
  fs_.flushFolder(kWorkFolder);
  fs_.flushFolder("");
}

std::unique_ptr<WritableFile> FolderTransaction::createStaged(size_t step) {
  return fs_.createNew(stagedPath(step));
}

bool FolderTransaction::commit() {
  fs_.flushFolder(kWorkFolder);
  journal_->mark(Phase::Moving);
  phase_ = Phase::Moving;
  for (size_t i = 0; i < steps_.size(); ++i) doStep(fs_, i, steps_[i]);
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
    case Phase::Staging: discardWorkFolder(fs_, false); break;
    case Phase::Moving:
    case Phase::RollingBack: undoAll(fs_, steps_); break;
    case Phase::Committed: discardWorkFolder(fs_, true); break;
  }
  createdWorkFolder_ = false;
}

Recovery recoverFolder(FileSystem& fs) {
  if (!exists(fs, kWorkFolder)) return Recovery::NothingPending;
  JournalContents journal = readJournal(fs, journalPath());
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
