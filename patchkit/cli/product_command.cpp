/*
 * Handles product files: writes a template to start from, or reads one and tells in words what the
 * launcher will do with it. productOption gives the package command the same reading of the file,
 * so what is described here is what gets packaged.
 */
#include <cstdio>
#include <fstream>

#include "packaging/windows_1252.h"
#include "patchkit/cli/command_line.h"
#include "patchkit/cli/commands.h"
#include "patchkit/cli/exit_codes.h"

namespace vxcli {
namespace {

// Never replaces an existing file; it reports the outcome itself and returns the exit code instead
// of throwing.
int writeTemplate(const std::filesystem::path& file) {
  if (std::filesystem::exists(file)) {
    std::fprintf(stderr, "patchkit product: %s exists; it is left as it is\n", file.u8string().c_str());
    return kExitRefused;
  }
  std::ofstream out(file, std::ios::binary);
  out << vxpack::productTemplate();
  out.close();
  // Tested after close, because buffered text may fail to reach the disk only then. A failed open
  // shows up here as well.
  if (!out) {
    std::fprintf(stderr, "patchkit product: cannot write %s\n", file.u8string().c_str());
    return kExitFailed;
  }
  std::printf("wrote %s: edit it, then give it to 'patchkit package --product'\n", file.u8string().c_str());
  return kExitOk;
}

// What the launcher will do with the product, in its own terms (shown in UTF-8).
void describe(const vxpack::Product& p) {
  // The product's texts are held in Windows-1252, so they are converted before printing.
  const auto shown = [](const std::string& text) { return vxpack::windows1252ToUtf8(text); };
  const std::string key = "HKLM\\SOFTWARE\\" + shown(p.company) + "\\" + shown(p.title);
  std::printf("waits while a window titled \"%s\" is open\n", shown(p.title).c_str());
  std::printf("finds the game at %s (FTP default \"%s\", EXE default \"%s\")\n", key.c_str(), shown(p.ftp).c_str(),
              shown(p.exe).c_str());
  std::printf("records the version as %s\\%s\n", key.c_str(), p.version.c_str());
  size_t notes = 0;
  // Counts only paragraphs with text: "a", "" and "b" give 2.
  for (const std::string& note : p.notes) notes += !note.empty();
  std::printf("shows %zu paragraph(s) of release notes\n", notes);
  // Only the first two rows have wording of their own; the row < 2 test below keeps the index
  // inside this array, and later rows print "passes".
  const char* const rowKinds[] = {"ends the update", "passes once if known harmless"};
  for (size_t row = 0; row < p.warningFiles.size(); ++row)
    if (!p.warningFiles[row].empty())
      std::printf("a warning on %s %s\n", shown(p.warningFiles[row]).c_str(), row < 2 ? rowKinds[row] : "passes");
  if (!p.icon.empty()) std::printf("has the icon %s\n", p.icon.u8string().c_str());
}

}  // namespace

// An empty result means that --product was not given.
std::optional<vxpack::Product> productOption(const CommandLine& line) {
  if (!line.has("--product")) return std::nullopt;
  return vxpack::readProductFile(pathArgument(line.one("--product")));
}

int runProduct(const Args& args) {
  CommandLine line(args, {"--init"}, {"--help"});
  if (printedHelp(line, "product")) return kExitOk;
  // --init takes the file name as its value, so any operand besides it is refused.
  if (line.has("--init")) {
    if (!line.operands().empty()) throw UsageError("product --init takes no operand");
    return writeTemplate(pathArgument(line.one("--init")));
  }
  if (line.operands().size() != 1) throw UsageError("product takes one product file (or --init FILE)");
  // The file is read completely before describe starts, so a product file that is refused prints
  // no partial description.
  describe(vxpack::readProductFile(pathArgument(line.operands()[0])));
  return kExitOk;
}

}  // namespace vxcli
