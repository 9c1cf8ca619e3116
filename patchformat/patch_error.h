// The one error type of the patch reader: a code a program can act on and a message a person can read.
#pragma once
#include <stdexcept>
#include <string>

namespace vxpatch {

enum class PatchErrorCode {
  Io,          // the byte source could not be read
  NotAPatch,   // no patch magic at the given offset
  Version,     // a format version this reader does not know
  Truncated,   // the source ends before the length the patch claims
  Corrupt,     // a checksum does not match: header, manifest, a blob or the whole
  Malformed,   // checksums match but the content breaks the format's rules
  UnsafePath,  // a path that could leave the folder or misbehave on Windows
};

const char* patchErrorCodeName(PatchErrorCode code);

class PatchError : public std::runtime_error {
 public:
  PatchError(PatchErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  PatchErrorCode code() const { return code_; }

 private:
  PatchErrorCode code_;
};

}  // namespace vxpatch
