// The outcome of one run of the applier. The numbers are what the engine returns to the launcher
// and what patchkit turns into its exit status; docs/engine-results.md lists them.
#pragma once
#include <cstdint>
#include <string>

namespace vxapply {

enum class ResultCode : uint32_t {
  Ok = 0,
  Aborted = 0x8001,  // an observer call answered Stop; everything was undone
  // 0x8002 belongs to the launcher (no engine) and is never ours.
  CorruptPatch = 0x8101,
  NotEnoughSpace = 0x8102,
  FileInUse = 0x8103,
  AccessDenied = 0x8104,
  DiskFull = 0x8105,
  IoError = 0x8106,
  WrongResult = 0x8107,           // a new file did not come out as the patch says
  RollbackIncomplete = 0x8108,    // a failed run could not undo everything; the next run will
  RecoveryFailed = 0x8109,        // an interrupted earlier run could not be rolled back or completed
  AnotherUpdateRunning = 0x810A,  // another run holds the folder's update lock; nothing was touched
  InternalError = 0x810F,
};

const char* resultName(ResultCode code);

struct ApplyResult {
  ResultCode code = ResultCode::Ok;
  std::string message;          // empty on success
  bool changedNothing = false;  // Ok: nothing in the folder needed a change
  bool ok() const { return code == ResultCode::Ok; }
};

}  // namespace vxapply
