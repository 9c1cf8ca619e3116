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
// one. Throws PatchError naming the patch file, ProductError for the product, std::runtime_error
// for a launcher it cannot take.
void writeUpdateExe(const std::filesystem::path& launcher, const std::filesystem::path& patch,
                    const std::filesystem::path& out, const vxpack::Product* product = nullptr);
void printExeWritten(const std::filesystem::path& exe);  // "wrote EXE: N bytes (sign it now ...)"

// "patchkit VERSION (patch format N)" and a newline.
std::string versionText();

class CommandLine;
// The product file named by --product, read and checked; nothing without it. Throws ProductError.
std::optional<vxpack::Product> productOption(const CommandLine& line);

// The help of one command, or of the whole program for an empty name; empty if there is none.
std::string helpText(const std::string& command);
// Prints the command's help if --help was given, and says whether it did.
bool printedHelp(const CommandLine& line, const std::string& command);

}  // namespace vxcli
