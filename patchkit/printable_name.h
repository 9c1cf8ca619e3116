// A file name as the builder's messages show it: UTF-8 as it is; a byte that is not valid UTF-8
// as \xHH and a control character as \xHH (C0, DEL) or \uHHHH (C1), so a terminal shows the name
// and nothing it would act on.
#pragma once
#include <string>
#include <string_view>

namespace vxbuild {

std::string printableName(std::string_view bytes);
// "'data/a.pak'", and with a root "'data/a.pak' in '/releases/v1'": the game's own path first.
std::string quotedName(std::string_view path);
std::string quotedName(std::string_view path, std::string_view root);

}  // namespace vxbuild
