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

// The folder the applier keeps its journal and staged files in, and the file a platform may hold
// its update lock in, at the top of the game folder; no path of a patch may name either, in any case.
constexpr const char* kWorkFolderName = ".vxupdate-work";
constexpr const char* kLockFileName = ".vxupdate-lock";
bool isUpdaterName(std::string_view component);

// Empty when text (a release label) is valid UTF-8 without control characters (C0, DEL, C1);
// otherwise what is wrong with it ("invalid UTF-8").
std::string checkText(std::string_view text);
constexpr size_t kMaxLabelBytes = 1024;  // a release label

// The key under which Windows folders treat two names as one: each character upper-cased as
// NTFS does (patchformat/upcase_table.h).
std::string caseFoldKey(std::string_view path);

// The first pair of distinct paths that differ only in case; empty strings when there is none.
std::pair<std::string, std::string> findCaseConflict(const std::vector<std::string_view>& paths);

}  // namespace vxpatch
