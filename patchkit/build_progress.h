// How long work reports how far it got. Calls are serialised, but may come from any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace vxbuild {

using Progress = std::function<void(const std::string& phase, uint64_t done, uint64_t total)>;

}  // namespace vxbuild
