// patchkit's exit codes; release scripts rely on them, so they never change meaning.
// docs/patchkit.md lists them with each command's outcomes.
#pragma once
#include <cstddef>

namespace vxcli {

enum ExitCode {
  kExitOk = 0,             // verify: the folder is the new release
  kExitFailed = 1,         // the work could not be done: unreadable input, unwritable output
  kExitUsage = 2,          // the command line is wrong
  kExitBadPatch = 3,       // the patch is damaged, truncated, hostile or not a patch
  kExitUnknownFolder = 4,  // the folder is none of the patch's releases
  kExitRolledBack = 5,     // applying failed; the folder was put back as it was
  kExitOutOfMemory = 6,    // the machine's memory (or a 32-bit program's address space) ran out,
                           // or build: --memory is below what a delta needs
  kExitBadProduct = 7,     // the product file (or its icon) is refused
  kExitRefused = 8,        // the output would overwrite an input or, without --force, a file
  kExitBusy = 9,           // apply: another update of the folder is running; nothing was touched
  kExitInterrupted = 130,  // Ctrl-C (the shell's 128 + SIGINT); what was half made is removed
};

// verify: the folder is old release N (1 to 64, the first it matches) exits with 10 + N, so a
// script learns which release without parsing text.
constexpr int kExitOldReleaseBase = 10;
inline int exitForOldRelease(size_t index) { return kExitOldReleaseBase + 1 + int(index); }

}  // namespace vxcli
