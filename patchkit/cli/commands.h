// One function per patchkit command; each returns its exit code (cli/exit_codes.h).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "packaging/product_file.h"

namespace vxcli {

using Args = std::vector<std::string>;  // the words after the command's name

int runBuild(const Args& args);
int runInfo(const Args& args);
int runApply(const Args& args);
int runVerify(const Args& args);
int runPackage(const Args& args);
int runProduct(const Args& args);

// Writes the update .exe from a launcher and a patch file, stamped with the product if there is
// one; returns the exit code.
int writeUpdateExe(const std::filesystem::path& launcher, const std::filesystem::path& patch,
                   const std::filesystem::path& out, const vxpack::Product* product = nullptr);

class CommandLine;
// The product file named by --product, read and checked; nothing without it. Throws ProductError.
std::optional<vxpack::Product> productOption(const CommandLine& line);
// Prints the refusal of a product file; returns its exit code.
int reportProductError(const char* command, const vxpack::ProductError& e);

// The help of one command, or of the whole program for an empty name; empty if there is none.
std::string helpText(const std::string& command);

}  // namespace vxcli
