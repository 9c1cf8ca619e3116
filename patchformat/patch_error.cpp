/*
 * Maps an error code to a short fixed phrase, returned as a string literal that callers never
 * free.
 */
#include "patchformat/patch_error.h"

namespace vxpatch {

const char* patchErrorCodeName(PatchErrorCode code) {
  switch (code) {
    case PatchErrorCode::Io:
      return "read error";
    case PatchErrorCode::NotAPatch:
      return "not a patch";
    case PatchErrorCode::Version:
      return "unknown format version";
    case PatchErrorCode::Truncated:
      return "truncated patch";
    case PatchErrorCode::Corrupt:
      return "corrupt patch";
    case PatchErrorCode::Malformed:
      return "malformed patch";
    case PatchErrorCode::UnsafePath:
      return "unsafe path in patch";
  }
  // Reached only by a value that is no enumerator, such as a cast integer.
  return "patch error";
}

}  // namespace vxpatch
