// What the build put beside a Windows test program (the build's bin folder): the programs, DLLs and
// holders it runs or loads. Windows trees only.
#pragma once
#include <filesystem>

namespace vxtest {

std::filesystem::path besideTestProgram(const std::filesystem::path& name);

}  // namespace vxtest
