// The transaction's journal: the plan of steps, then a mark for each phase reached. It is only ever
// appended to, one checksummed record per write, each flushed before the step it guards, so a run
// cut off anywhere leaves a readable prefix: a torn last record counts as never written.
//
// The journal lies in the game folder, where others may write: reading it only parses. Whether
// its steps may be carried out (their paths, the patch that wrote it) is for recovery to judge.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "patchapply/file_system.h"
#include "patchformat/hash256.h"
#include "patchformat/manifest.h"

namespace vxapply {

enum class StepKind : uint8_t {
  PutFile = 1,     // a staged file takes its place; the file it replaces (if any) is kept aside
  RemoveFile = 2,  // the file is kept aside
  MakeFolder = 3,
  RemoveFolder = 4,
};

struct Step {
  StepKind kind = StepKind::PutFile;
  std::string path;
  bool replaces = false;     // PutFile over an existing file
  bool wasReadOnly = false;  // the file that is put aside had the attribute; restored on rollback
  bool operator==(const Step& o) const {
    return kind == o.kind && path == o.path && replaces == o.replaces && wasReadOnly == o.wasReadOnly;
  }
};

enum class Phase : uint8_t {
  Staging = 0,    // the game folder is untouched; only our work folder holds anything
  Moving = 1,     // steps are being carried out: roll back
  Committed = 2,  // every step is done: finish by discarding what was kept aside
  // A run that failed while moving is undoing itself. Ranks above Committed, so an undo that a
  // crash cuts short is continued even if the committed mark reached the disk before its flush failed.
  RollingBack = 3,
};

class JournalWriter {
 public:
  JournalWriter(FileSystem& fs, const std::string& path);
  // `patch` names the patch whose steps these are (patchIdentity).
  void writePlan(const std::vector<Step>& steps, const vxpatch::Hash256& patch);
  void mark(Phase phase);
  void close();

 private:
  void append(uint8_t type, const std::string& payload);
  std::unique_ptr<WritableFile> file_;
};

struct JournalContents {
  bool readable = false;      // false: not a journal of this version at all (or absent)
  bool cutAtBirth = false;    // a file shorter than the plan's record: a run cut off as it began
  vxpatch::Hash256 patch;     // the patch that wrote it
  bool planComplete = false;  // false: nothing outside the work folder was touched yet
  std::vector<Step> steps;
  Phase phase = Phase::Staging;
};

// A missing, foreign or implausibly large journal reads as unreadable with an incomplete plan.
// Throws FsError when the file cannot be read.
JournalContents readJournal(FileSystem& fs, const std::string& path);

// Bytes the journal of these steps takes, for the free space check.
uint64_t journalSize(const std::vector<Step>& steps);

// What a journal records of its patch: a hash of everything in the manifest that decides the steps.
vxpatch::Hash256 patchIdentity(const vxpatch::Manifest& manifest);

}  // namespace vxapply
