// The applier's entry points, shared by the engine DLL and by patchkit.
#pragma once
#include <cstdint>

#include "patchapply/apply_observer.h"
#include "patchapply/apply_result.h"
#include "patchapply/file_system.h"
#include "patchapply/folder_transaction.h"
#include "patchformat/byte_source.h"

namespace vxapply {

// Finishes or undoes an update that an earlier run of this patch left half done (power loss, a
// killed process), under the folder's update lock; applyPatch does the same first, before its
// first observer call. `outcome` says what was done.
ApplyResult recoverInterruptedUpdate(vxcodec::ByteSource& patchData, uint64_t offset, FileSystem& folder,
                                     Recovery* outcome = nullptr);

// Applies the patch found at `offset` in `patchData` to the folder, as one transaction: the patch
// is checked whole, the folder identified and the free space checked before the first write, and
// on any failure or Stop the folder is left byte for byte as it was. The folder's update lock is
// held for the whole run, recovery included; when another run holds it, nothing is touched.
ApplyResult applyPatch(vxcodec::ByteSource& patchData, uint64_t offset, FileSystem& folder, ApplyObserver& observer);

}  // namespace vxapply
