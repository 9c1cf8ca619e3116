// patchkit's exit codes; release scripts rely on them, so they never change meaning.
#pragma once

namespace vxcli {

enum ExitCode {
  kExitOk = 0,
  kExitFailed = 1,        // the work could not be done: unreadable input, unwritable output
  kExitUsage = 2,         // the command line is wrong
  kExitBadPatch = 3,      // the patch is damaged, truncated, hostile or not a patch
  kExitUnknownFolder = 4, // the folder is none of the patch's releases
  kExitRolledBack = 5,    // applying failed; the folder was put back as it was
  kExitOutOfMemory = 6,   // the machine's memory (or a 32-bit program's address space) ran out
};

}  // namespace vxcli
