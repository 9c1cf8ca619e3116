// Anything that stops a build: unreadable or unsafe input folders, a failed write.
#pragma once
#include <stdexcept>

namespace vxbuild {

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every folder given is empty: a patch would list nothing, and any folder would pass for its
// new release.
struct NothingToPatch : BuildError {
  using BuildError::BuildError;
};

// The memory budget is below what some delta needs at its smallest settings; nothing was encoded.
struct BudgetTooSmall : BuildError {
  using BuildError::BuildError;
};

}  // namespace vxbuild
