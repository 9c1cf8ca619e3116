// Anything that stops a build: unreadable or unsafe input folders, a failed write.
#pragma once
#include <stdexcept>

namespace vxbuild {

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vxbuild
