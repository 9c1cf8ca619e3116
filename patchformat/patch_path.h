// The rules every path in a patch obeys, checked by the builder and by the reader alike:
// relative, UTF-8, '/' between components, nothing that could leave the folder or that Windows
// would read as something else (devices, streams, names it silently trims).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vxpatch {

// Empty when the path is acceptable, otherwise why it is not ("a component is '..'").
std::string checkPatchPath(std::string_view path);

// The key under which Windows folders treat two names as one (simple case folding).
std::string caseFoldKey(std::string_view path);

// The first pair of distinct paths that differ only in case; empty strings when there is none.
std::pair<std::string, std::string> findCaseConflict(const std::vector<std::string>& paths);

}  // namespace vxpatch
