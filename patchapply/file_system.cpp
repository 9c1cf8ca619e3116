/*
 * Words file system failures for people and joins or splits '/'-separated paths. An FsError
 * composes its message once, when made, and keeps the failure and path beside it, so a handler can
 * branch on the kind without parsing text.
 */
#include "patchapply/file_system.h"

#include "patchformat/patch_path.h"

namespace vxapply {

const char* const kLockFile = vxpatch::kLockFileName;

const char* fsFailureName(FsFailure failure) {
  switch (failure) {
    case FsFailure::NotFound:
      return "not found";
    case FsFailure::AlreadyExists:
      return "already exists";
    case FsFailure::AccessDenied:
      return "access denied";
    case FsFailure::InUse:
      return "in use by another program";
    case FsFailure::DiskFull:
      return "disk full";
    case FsFailure::NotEmpty:
      return "folder not empty";
    case FsFailure::Foreign:
      return "a link or special file is in the way";
    // Leaves the switch for the general text, which also covers a value outside the enum.
    case FsFailure::Other:
      break;
  }
  return "failed";
}

// NotFound with operation "open" and path "a/b" reads: open "a/b": not found. A detail follows in
// parentheses.
static std::string describe(FsFailure failure, const std::string& operation, const std::string& path,
                            const std::string& detail) {
  std::string text = operation + " \"" + path + "\": " + fsFailureName(failure);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

FsError::FsError(FsFailure failure, const std::string& operation, const std::string& path, const std::string& detail)
    : std::runtime_error(describe(failure, operation, path, detail)), failure_(failure), path_(path) {}

std::string joinPath(const std::string& folder, const std::string& name) {
  // The root is the empty path; adding a slash to it would turn "c" into "/c".
  return folder.empty() ? name : folder + "/" + name;
}

std::string parentPath(const std::string& path) {
  size_t slash = path.rfind('/');
  // Without a slash the parent is the root, so climbing from any relative path ends at the empty
  // string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace vxapply
