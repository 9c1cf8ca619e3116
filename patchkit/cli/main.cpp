// patchkit: the publisher's tool. Dispatches to one command; every error ends up here as a message
// on stderr and an exit code from cli/exit_codes.h.
#include <cstdio>
#include <exception>
#include <new>

#include "packaging/product_file.h"
#include "patchformat/patch_error.h"
#include "patchkit/build_error.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"
#include "patchkit/cli/output_guard.h"

#ifdef _WIN32
#include "winio/code_page_text.h"
#endif

namespace {

int usageError(const std::string& message) {
  std::fprintf(stderr, "patchkit: %s\nTry 'patchkit --help'.\n", message.c_str());
  return vxcli::kExitUsage;
}

int failure(const std::string& command, const std::exception& e, int code) {
  std::fprintf(stderr, "patchkit %s: %s\n", command.c_str(), e.what());
  return code;
}

int runCommand(const std::string& command, const vxcli::Args& args) {
  if (command == "build") return vxcli::runBuild(args);
  if (command == "info") return vxcli::runInfo(args);
  if (command == "apply") return vxcli::runApply(args);
  if (command == "verify") return vxcli::runVerify(args);
  if (command == "package") return vxcli::runPackage(args);
  if (command == "product") return vxcli::runProduct(args);
  return usageError("no command '" + command + "'");
}

int run(vxcli::Args args) {
  if (args.empty()) return usageError("no command given");
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "--version") {
    std::fputs(vxcli::versionText().c_str(), stdout);
    return vxcli::kExitOk;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    std::string topic = args.empty() ? "" : args[0];
    std::string text = vxcli::helpText(topic);
    if (text.empty()) return usageError("no command '" + topic + "'");
    std::fputs(text.c_str(), stdout);
    return vxcli::kExitOk;
  }
  // The one place where errors become exit codes.
  try {
    return runCommand(command, args);
  } catch (const vxcli::UsageError& e) {
    return usageError(std::string(e.what()));
  } catch (const vxpack::ProductError& e) {
    std::fprintf(stderr, "patchkit %s: the product file is refused:\n%s\n", command.c_str(), e.what());
    return vxcli::kExitBadProduct;
  } catch (const vxcli::Refused& e) {
    return failure(command, e, vxcli::kExitRefused);
  } catch (const vxpatch::PatchError& e) {
    return failure(command, e, e.code() == vxpatch::PatchErrorCode::Io ? vxcli::kExitFailed : vxcli::kExitBadPatch);
  } catch (const vxbuild::BudgetTooSmall& e) {
    return failure(command, e, vxcli::kExitOutOfMemory);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "patchkit %s: out of memory\n", command.c_str());
    return vxcli::kExitOutOfMemory;
  } catch (const std::exception& e) {  // FsError, BuildError: the work could not be done
    return failure(command, e, vxcli::kExitFailed);
  }
}

}  // namespace

#ifdef _WIN32
// Windows passes the command line as UTF-16; the commands take UTF-8, so a folder name in any
// language arrives whole, not through the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  vxcli::Args args;
  for (int i = 1; i < argc; ++i) args.push_back(vxwinio::wideToUtf8(argv[i]));
  return run(args);
}
#else
int main(int argc, char** argv) { return run(vxcli::Args(argv + 1, argv + argc)); }
#endif
