#include "patchapply/apply.h"

#include <map>
#include <optional>

#include "patchapply/stage_blob.h"
#include "patchapply/staged_writer.h"
#include "patchapply/update_plan.h"
#include "patchformat/patch_reader.h"

namespace vxapply {
namespace {

// Room kept free beyond the staged files and the journal, so the volume is not filled to the brim.
constexpr uint64_t kSpaceMargin = 16u << 20;

ResultCode codeOf(const FsError& error) {
  switch (error.failure()) {
    case FsFailure::InUse:
      return ResultCode::FileInUse;
    case FsFailure::AccessDenied:
      return ResultCode::AccessDenied;
    case FsFailure::DiskFull:
      return ResultCode::DiskFull;
    default:
      return ResultCode::IoError;
  }
}

// The observer hears of a failure; answering Stop turns the result into Aborted.
ApplyResult failed(ApplyObserver& observer, ResultCode code, const std::string& message) {
  if (observer.error(message) == Answer::Stop) return {ResultCode::Aborted, message};
  return {code, message};
}

ApplyResult corrupt(ApplyObserver& observer, const std::string& message) {
  if (observer.corruptPatch(message) == Answer::Stop) return {ResultCode::Aborted, message};
  return {ResultCode::CorruptPatch, message};
}

// The one mapping of a failure to the run's result: called while the exception is being handled.
// Everything but a Stop is reported to the observer.
ApplyResult resultOfFailure(ApplyObserver& observer) {
  try {
    throw;
  } catch (const StopRequested&) {
    return {ResultCode::Aborted, "stopped"};
  } catch (const FsError& e) {
    return failed(observer, codeOf(e), e.what());
  } catch (const vxpatch::PatchError& e) {
    return corrupt(observer, e.what());
  } catch (const vxcodec::DecodeError& e) {
    return failed(observer, ResultCode::WrongResult, e.what());
  } catch (const WrongContent& e) {
    return failed(observer, ResultCode::WrongResult, e.what());
  } catch (const ChangedMeanwhile& e) {
    return failed(observer, ResultCode::WrongResult, e.what());
  } catch (const std::exception& e) {
    return failed(observer, ResultCode::InternalError, e.what());
  }
}

// Undoes the transaction after a failure or a Stop and says how the run ended.
ApplyResult undo(FolderTransaction& transaction, ApplyResult result) {
  try {
    transaction.rollback();
  } catch (const std::exception& e) {
    return {ResultCode::RollbackIncomplete,
            result.message + (result.message.empty() ? "" : "; ") + "undoing it failed: " + e.what()};
  }
  return result;
}

ApplyResult runTransaction(const vxpatch::PatchReader& reader, const UpdatePlan& plan, FileSystem& fs,
                           ApplyObserver& observer) {
  FolderTransaction transaction(fs, plan.steps, patchIdentity(reader.manifest()), plan.originals);
  const vxpatch::Manifest& manifest = reader.manifest();
  std::map<std::string, size_t> stagedStepOf;  // path -> its PutFile step
  // Blobs in the order of their first staged file: a blob's new sources come before its first
  // member, so they are staged by the time it is decoded.
  std::vector<uint32_t> blobOrder;
  std::map<uint32_t, std::vector<StagedFile>> madeFrom;
  for (const StagedFile& staged : plan.staged) {
    stagedStepOf.emplace(plan.steps[staged.step].path, staged.step);
    uint32_t blob = manifest.entries[staged.entry].oldStates[staged.oldState].blob;
    std::vector<StagedFile>& made = madeFrom[blob];
    if (made.empty()) blobOrder.push_back(blob);
    made.push_back(staged);
  }
  std::vector<std::vector<size_t>> members = vxpatch::blobMembers(manifest);
  try {
    transaction.begin();
    for (uint32_t blob : blobOrder)
      stageBlob(transaction, blob, members[blob], madeFrom[blob], reader, stagedStepOf, fs, observer);
    // A false result means the update stands and only the tidying is left to the next run.
    (void)transaction.commit();
    return {};
  } catch (...) {
    return undo(transaction, resultOfFailure(observer));
  }
}

// Whether every path of the patch holds an old or the new version: then a work folder without a
// trustworthy journal can hold nothing the game needs.
bool folderIsKnown(const vxpatch::Manifest& manifest, FileSystem& folder) {
  FolderSurvey survey(folder);
  survey.hashAhead(manifest);
  for (const vxpatch::Entry& entry : manifest.entries) {
    Found found = survey.identify(entry).found;
    if (found != Found::Old && found != Found::New) return false;
  }
  return true;
}

// The lock, the patch's manifest and then what an earlier run left, in this order: nothing is
// looked at before the lock is held, and a journal is only judged with the patch at hand.
struct Prepared {
  std::unique_ptr<FolderLock> lock;
  std::optional<vxpatch::PatchReader> reader;
  ApplyResult result;
};

Prepared prepare(vxcodec::ByteSource& patchData, uint64_t offset, FileSystem& folder, Recovery* outcome) {
  Prepared prepared;
  try {
    prepared.lock = folder.lockForUpdate();
  } catch (const FsError& e) {
    prepared.result = {codeOf(e), e.what()};
    return prepared;
  }
  if (!prepared.lock) {
    prepared.result = {ResultCode::AnotherUpdateRunning,
                       "another update of this game folder is running; nothing was changed"};
    return prepared;
  }
  try {
    prepared.reader.emplace(patchData, offset);  // its validation refuses the updater's own names
  } catch (const vxpatch::PatchError& e) {
    prepared.result = {ResultCode::CorruptPatch, e.what()};
    return prepared;
  }
  try {
    const vxpatch::Manifest& manifest = prepared.reader->manifest();
    Recovery recovery = recoverFolder(folder, manifest, [&] { return folderIsKnown(manifest, folder); });
    if (outcome) *outcome = recovery;
  } catch (const std::exception& e) {
    prepared.result = {ResultCode::RecoveryFailed, e.what()};
  }
  return prepared;
}

}  // namespace

ApplyResult recoverInterruptedUpdate(vxcodec::ByteSource& patchData, uint64_t offset, FileSystem& folder,
                                     Recovery* outcome) {
  return prepare(patchData, offset, folder, outcome).result;
}

ApplyResult applyPatch(vxcodec::ByteSource& patchData, uint64_t offset, FileSystem& folder, ApplyObserver& observer) {
  Prepared prepared = prepare(patchData, offset, folder, nullptr);
  if (prepared.result.code == ResultCode::CorruptPatch) return corrupt(observer, prepared.result.message);
  if (!prepared.result.ok()) return failed(observer, prepared.result.code, prepared.result.message);
  std::optional<vxpatch::PatchReader>& reader = prepared.reader;
  UpdatePlan plan;
  try {
    reader->verifyAll([&](uint64_t done, uint64_t total) { proceedOrStop(observer.verifying(done, total)); });
    proceedOrStop(observer.searching());
    FolderSurvey survey(folder, [&] { proceedOrStop(observer.searching()); });
    survey.hashAhead(reader->manifest());
    plan = planUpdate(reader->manifest(), folder, survey);
    for (const Warning& warning : plan.warnings) proceedOrStop(observer.warning(warning));
    uint64_t staging = saturatingAdd(plan.stagedBytes, plan.scratchBytes);
    uint64_t needed = saturatingAdd(saturatingAdd(staging, journalSize(plan.steps)), kSpaceMargin);
    if (!plan.steps.empty() && folder.freeSpace() < needed)
      return failed(observer, ResultCode::NotEnoughSpace,
                    "the update needs " + std::to_string(needed >> 20) + " MiB free in the game folder's drive");
    proceedOrStop(observer.fileCount(plan.staged.size()));
  } catch (...) {
    return resultOfFailure(observer);
  }
  if (plan.steps.empty()) {
    ApplyResult untouched;
    untouched.changedNothing = true;
    return untouched;
  }
  return runTransaction(*reader, plan, folder, observer);
}

const char* resultName(ResultCode code) {
  switch (code) {
    case ResultCode::Ok:
      return "applied";
    case ResultCode::Aborted:
      return "aborted";
    case ResultCode::CorruptPatch:
      return "the patch data is damaged";
    case ResultCode::NotEnoughSpace:
      return "not enough free disk space";
    case ResultCode::FileInUse:
      return "a file is in use by another program";
    case ResultCode::AccessDenied:
      return "access denied";
    case ResultCode::DiskFull:
      return "the disk is full";
    case ResultCode::IoError:
      return "a file could not be read or written";
    case ResultCode::WrongResult:
      return "a new file did not come out right";
    case ResultCode::RollbackIncomplete:
      return "the update failed and could not be fully undone";
    case ResultCode::RecoveryFailed:
      return "an interrupted update could not be resolved";
    case ResultCode::AnotherUpdateRunning:
      return "another update of this folder is running";
    case ResultCode::InternalError:
      return "internal error";
  }
  return "unknown result";
}

}  // namespace vxapply
