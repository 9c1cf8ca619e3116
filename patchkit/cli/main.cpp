// patchkit: the publisher's tool. Dispatches to one command; every error ends up here as a message
// on stderr and an exit code from cli/exit_codes.h.
#include <cstdio>
#include <exception>

#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"

namespace {

int usageError(const std::string& message) {
  std::fprintf(stderr, "patchkit: %s\nTry 'patchkit --help'.\n", message.c_str());
  return vxcli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  vxcli::Args args(argv + 1, argv + argc);
  if (args.empty()) return usageError("no command given");
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::string topic = args.empty() ? "" : args[0];
    std::string text = vxcli::helpText(topic);
    if (text.empty()) return usageError("no command '" + topic + "'");
    std::fputs(text.c_str(), stdout);
    return vxcli::kExitOk;
  }
  try {
    if (command == "build") return vxcli::runBuild(args);
    if (command == "info") return vxcli::runInfo(args);
    if (command == "apply") return vxcli::runApply(args);
    if (command == "verify") return vxcli::runVerify(args);
    if (command == "package") return vxcli::runPackage(args);
    if (command == "product") return vxcli::runProduct(args);
    return usageError("no command '" + command + "'");
  } catch (const vxcli::UsageError& e) {
    return usageError(std::string(e.what()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "patchkit %s: %s\n", command.c_str(), e.what());
    return vxcli::kExitFailed;
  }
}
