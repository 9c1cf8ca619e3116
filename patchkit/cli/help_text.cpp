#include "patchkit/cli/commands.h"

namespace vxcli {
namespace {

const char kExitCodes[] =
    "Exit status:\n"
    "  0  success\n"
    "  1  the work failed: an input could not be read or the output could not be written\n"
    "  2  the command line is wrong\n"
    "  3  the patch is damaged, truncated, unsafe or not a patch\n"
    "  4  verify: the folder is none of the patch's releases;\n"
    "     apply: a file is not as the patch expects, and nothing was changed\n"
    "  5  apply: the update failed and the folder was put back as it was\n"
    "  6  out of memory\n";

const char kProgram[] =
    "Usage: patchkit COMMAND [OPTION]... [ARG]...\n"
    "Makes and inspects patches that bring a game folder from one of its old releases to a new one.\n"
    "\n"
    "Commands:\n"
    "  build --old DIR [--old DIR]... --new DIR --out PATCH   make a patch\n"
    "        ... [--launcher EXE --exe OUT]                   and/or the update .exe\n"
    "  info PATCH                                             say what a patch holds\n"
    "  verify PATCH DIR                                       is DIR an old release, the new one, or neither?\n"
    "  apply PATCH DIR                                        update DIR, as one transaction\n"
    "  package --launcher EXE --patch PATCH --out EXE         the update .exe: launcher + patch\n"
    "  help [COMMAND]                                         show this help, or a command's\n"
    "\n"
    "PATCH may also be an update .exe that carries a patch behind its image.\n"
    "Run 'patchkit COMMAND --help' for a command's options.\n"
    "A progress bar is shown on standard error when it is a terminal.\n";

const char kBuild[] =
    "Usage: patchkit build --old DIR [--old DIR]... --new DIR --out PATCH [--threads N]\n"
    "       patchkit build --old DIR [--old DIR]... --new DIR --launcher EXE --exe OUT [--out PATCH]\n"
    "Makes a patch that brings a folder from any of the old releases to the new one.\n"
    "Every file and folder of the new release is covered; a changed or added file carries one\n"
    "delta per distinct old content, which may read any old files (renamed, moved, split or\n"
    "merged ones included). The same folders always give the same bytes.\n"
    "\n"
    "  --old DIR      an old release; repeat for each (at most 64)\n"
    "  --new DIR      the new release\n"
    "  --out PATCH    the patch file to write; it is replaced only by a complete, checked patch\n"
    "  --launcher EXE the unsigned launcher to carry the patch (with --exe)\n"
    "  --exe OUT      also write the update .exe, as 'patchkit package' does; --out is then\n"
    "                 optional (without it the patch is kept only inside the .exe)\n"
    "  --threads N    threads to use (default: all cores); the output does not depend on it\n"
    "  -h, --help     show this help\n";

const char kInfo[] =
    "Usage: patchkit info [--files] PATCH\n"
    "Checks every checksum of PATCH and says what it holds: its releases, what it changes in\n"
    "each old release, and its size.\n"
    "\n"
    "  --files        also list every path with what happens to it from each old release\n"
    "  -h, --help     show this help\n";

const char kVerify[] =
    "Usage: patchkit verify PATCH DIR\n"
    "Checks PATCH, then says whether DIR is one of its old releases, its new release, or neither,\n"
    "and lists every path that is not as in the new release with what it is instead. Files the\n"
    "patch does not know of are not looked at. Reads only.\n"
    "\n"
    "  -h, --help     show this help\n";

const char kPackage[] =
    "Usage: patchkit package --launcher EXE --patch PATCH --out EXE\n"
    "Writes the update .exe that a player runs: the launcher's image with the patch right behind\n"
    "it. The launcher must be unsigned and carry nothing behind its image; the patch is checked\n"
    "whole first. Sign the .exe afterwards: the engine still finds and checks its patch.\n"
    "\n"
    "  --launcher EXE the launcher (build/win32/bin/launcher.exe)\n"
    "  --patch PATCH  a patch made by 'patchkit build'\n"
    "  --out EXE      the update .exe to write; replaced only by a complete one\n"
    "  -h, --help     show this help\n";

const char kApply[] =
    "Usage: patchkit apply [--keep-going] PATCH DIR\n"
    "Updates DIR with the same code the engine runs, as one transaction: the patch is checked\n"
    "whole and every file identified before anything is written; new files are made beside the\n"
    "old ones and checked; only then are they put in place. On any failure the folder is put back\n"
    "as it was. An update that an earlier run left unfinished is completed or undone first. A\n"
    "folder that already is the new release is left alone.\n"
    "\n"
    "  --keep-going   a file in a state the patch does not know is left as it is, with a\n"
    "                 warning; without it, such a file stops the run before anything changes\n"
    "  -h, --help     show this help\n";

}  // namespace

std::string helpText(const std::string& command) {
  std::string text;
  if (command.empty()) text = kProgram;
  else if (command == "build") text = kBuild;
  else if (command == "info") text = kInfo;
  else if (command == "verify") text = kVerify;
  else if (command == "apply") text = kApply;
  else if (command == "package") text = kPackage;
  else return "";
  return text + "\n" + kExitCodes;
}

}  // namespace vxcli
