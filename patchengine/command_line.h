// The one command line the launcher hands us: /z "<file holding the patch data>" "<game folder> "
// with the file in the ANSI code page and the folder in the OEM code page, ending in a blank.
#pragma once
#include <optional>
#include <string>

namespace vxengine {

struct EngineArguments {
  std::wstring patchFile;
  std::wstring gameFolder;  // absolute: a drive letter and a backslash, or a UNC path
};

// Anything but that exact shape, and a folder that is not absolute, gives an empty optional.
std::optional<EngineArguments> parseEngineCommandLine(const char* commandLine);

}  // namespace vxengine
