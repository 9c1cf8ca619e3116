/*
 * Keeps the help pages as string constants and picks one by command name, with the shared table of
 * exit codes behind it; it also makes the version line. runBuild and runApply call printedHelp
 * right after parsing, so --help works without the options they otherwise require. The pages are
 * plain text that nothing compares with the parser, so an option added to a command's CommandLine
 * has to be described here by hand.
 */
#include "patchkit/cli/commands.h"

#include <cstdio>

#include "patchformat/container_layout.h"
#include "patchkit/cli/command_line.h"

namespace vxcli {
namespace {

// Goes behind each page, so one table has to serve all commands. The numbers repeat the ExitCode
// enum as text and must be changed together with it. The range 11 to 74 comes from
// exitForOldRelease, which adds 11 to a zero-based index: the first release has index 0 and gives
// 11, the 64th has index 63 and gives 74. Adjacent literals are joined without a break, so each
// line needs its own \n.
const char kExitCodes[] =
    "Exit status:\n"
    "  0  success; verify: the folder is the new release\n"
    "  1  the work failed: an input could not be read or the output could not be written\n"
    "  2  the command line is wrong\n"
    "  3  the patch is damaged, truncated, unsafe or not a patch\n"
    "  4  verify: the folder is none of the patch's releases;\n"
    "     apply: a file is not as the patch expects, and nothing was changed\n"
    "  5  apply: the update failed and the folder was put back as it was\n"
    "  6  out of memory (never reported as a damaged patch)\n"
    "  7  package, build, product: the product file (or its icon) is refused\n"
    "  8  refused: an output would overwrite an input or, without --force, an existing file;\n"
    "     or one folder is given twice\n"
    "  9  apply: another update of the folder is running; nothing was touched\n"
    "  11 to 74  verify: the folder is old release 1 to 64 (10 + its number)\n"
    "  130  interrupted (Ctrl-C); nothing half made is left behind\n";

// The page for an empty command name. A command listed here also needs a page of its own and a
// branch in helpText; "help" and "--version" have neither, and helpText returns an empty string
// for them.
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
    "        ... [--product FILE]                             for your own game\n"
    "  product --init FILE | product FILE                     write or check a product file\n"
    "  help [COMMAND]                                         show this help, or a command's\n"
    "  --version                                              patchkit's version and its patch format\n"
    "\n"
    "PATCH may also be an update .exe that carries a patch behind its image.\n"
    "Run 'patchkit COMMAND --help' for a command's options. build, info and verify print JSON\n"
    "for scripts with --json (docs/patchkit.md gives the schema).\n"
    "A progress bar is shown on standard error when it is a terminal.\n";

// There are two usage lines because runBuild requires --out only when no .exe is asked for; giving
// --out, --launcher and --exe together is valid too and keeps both files. The defaults for
// --threads and --memory are what the build makes of the 0 that parseThreads and parseMemory
// return when the option is missing. The page promises the same bytes for the same folders, so a
// change that lets the thread count or the timing affect the output breaks it.
const char kBuild[] =
    "Usage: patchkit build --old DIR [--old DIR]... --new DIR --out PATCH [OPTION]...\n"
    "       patchkit build --old DIR [--old DIR]... --new DIR --launcher EXE --exe OUT [OPTION]...\n"
    "Makes a patch that brings a folder from any of the old releases to the new one.\n"
    "Every file and folder of the new release is covered; a changed or added file carries one\n"
    "delta per distinct old content, which may read any old files (renamed, moved, split or\n"
    "merged ones included). The same folders always give the same bytes. No output may be an\n"
    "input or lie inside an input folder.\n"
    "\n"
    "  --old DIR      an old release; repeat for each (at most 64)\n"
    "  --new DIR      the new release\n"
    "  --label TEXT   the label of an old release (default: its folder's name); give it once\n"
    "                 for each --old, in the same order\n"
    "  --new-label TEXT  the label of the new release (default: its folder's name)\n"
    "  --out PATCH    the patch file to write; it is replaced only by a complete, checked patch\n"
    "  --launcher EXE the unsigned launcher to carry the patch (with --exe)\n"
    "  --exe OUT      also write the update .exe, as 'patchkit package' does; --out is then\n"
    "                 optional (without it the patch is kept only inside the .exe)\n"
    "  --product FILE with --exe: the game the update .exe is for, as 'patchkit package' takes it\n"
    "  --threads N    threads to use (default: all cores); the output does not depend on it\n"
    "  --memory MiB   the most memory the build holds at once (default: three quarters of the\n"
    "                 machine's); large files are then matched in smaller windows and see\n"
    "                 through fewer deflate streams, a larger patch. Exit code 6 when a file\n"
    "                 cannot fit it at all\n"
    "  --separate-deltas  one delta per file (default: files made together, a smaller patch);\n"
    "                 then a file not as the patch knows holds back no other file\n"
    "  --force        replace outputs that exist already\n"
    "  --json         print the result as one JSON object\n"
    "  -h, --help     show this help\n";

// PATCH may be an update .exe here too; the program's page says that once, and this one does not
// repeat it.
const char kInfo[] =
    "Usage: patchkit info [--files] [--json] PATCH\n"
    "Checks every checksum of PATCH and says what it holds: its releases, what it changes in\n"
    "each old release, and its size.\n"
    "\n"
    "  --files        also list every path with what happens to it from each old release\n"
    "  --json         print it as one JSON object\n"
    "  -h, --help     show this help\n";

// The statuses for old releases start at 11, above the fixed codes 0 to 9, and end below 130, so a
// script can tell a match from a failure by number alone. A folder that matches both release 2 and
// release 3 gives 12, because the first match counts.
const char kVerify[] =
    "Usage: patchkit verify [--json] PATCH DIR\n"
    "Checks PATCH, then says whether DIR is one of its old releases, its new release, or neither,\n"
    "and lists every path that is not as in the new release with what it is instead. Files the\n"
    "patch does not know of are not looked at. Reads only. The exit status tells the verdict:\n"
    "0 the new release, 10 + N old release N (the first it matches), 4 neither.\n"
    "\n"
    "  --json         print the verdict as one JSON object\n"
    "  -h, --help     show this help\n";

// The pages for build and product point here for what a product file can set, so that list is kept
// in this one place. Signing comes last because a signature covers the file's bytes: one made
// before the patch was added would not fit the finished .exe.
const char kPackage[] =
    "Usage: patchkit package --launcher EXE --patch PATCH --out EXE [--product FILE] [--force]\n"
    "Writes the update .exe that a player runs: the launcher's image with the patch right behind\n"
    "it. The launcher must be unsigned and carry nothing behind its image; the patch is checked\n"
    "whole first. Sign the .exe afterwards: the engine still finds and checks its patch.\n"
    "\n"
    "  --launcher EXE the launcher (build/win32/bin/launcher.exe)\n"
    "  --patch PATCH  a patch made by 'patchkit build'\n"
    "  --out EXE      the update .exe to write; never the launcher or the patch\n"
    "  --force        replace --out if it exists (only by a complete .exe)\n"
    "  --product FILE the game the update is for: its window title, registry keys, version to\n"
    "                 record, release notes, warning files and icon, stamped into the launcher's\n"
    "                 copy ('patchkit product --init FILE' writes one to start from); without\n"
    "                 it the launcher's built-in values stay\n"
    "  -h, --help     show this help\n";

// No --force is offered here, in keeping with the promise that --init does not write over an
// existing file.
const char kProduct[] =
    "Usage: patchkit product --init FILE\n"
    "       patchkit product FILE\n"
    "With --init, writes a commented product file to start from (never over an existing file).\n"
    "Otherwise checks FILE as 'patchkit package --product' would and says what the launcher\n"
    "stamped with it will do. Every problem is listed with its line.\n"
    "\n"
    "  --init FILE    write the template to FILE\n"
    "  -h, --help     show this help\n";

// What is said of --keep-going describes ConsoleObserver: without the flag its first warning
// answers Stop and the run ends with 4; with it each warning is printed, the work goes on, and the
// run can still end with 0. Change the two together.
const char kApply[] =
    "Usage: patchkit apply [--keep-going] PATCH DIR\n"
    "Updates DIR with the same code the engine runs, as one transaction: the patch is checked\n"
    "whole and every file identified before anything is written; new files are made beside the\n"
    "old ones and checked; only then are they put in place. On any failure the folder is put back\n"
    "as it was. An update that an earlier run left unfinished is completed or undone first. A\n"
    "folder that already is the new release is left alone and said to be up to date.\n"
    "\n"
    "  --keep-going   a file in a state the patch does not know is left as it is, with a\n"
    "                 warning; without it, such a file stops the run before anything changes\n"
    "  -h, --help     show this help\n";

}  // namespace

// The format number is taken from the layout header and follows it by itself, while the tool's
// version is a literal to be raised by hand.
std::string versionText() {
  // The tool's own version: raised with each release of it, apart from the patch format's.
  return std::string("patchkit 1.1.0 (patch format ") + std::to_string(vxpatch::layout::kFormatVersion) + ")\n";
}

// An unknown name has to leave early: the last line would add the exit codes, and the caller could
// no longer tell from an empty result that there is no such page.
std::string helpText(const std::string& command) {
  std::string text;
  if (command.empty())
    text = kProgram;
  else if (command == "build")
    text = kBuild;
  else if (command == "info")
    text = kInfo;
  else if (command == "verify")
    text = kVerify;
  else if (command == "apply")
    text = kApply;
  else if (command == "package")
    text = kPackage;
  else if (command == "product")
    text = kProduct;
  else
    return "";
  // The pages end with a newline of their own, so this one leaves an empty line before the table.
  return text + "\n" + kExitCodes;
}

// On true the caller should return at once with success, as nothing else has been checked yet. The
// parser has already turned -h into --help, so one test covers both. An unknown option beside
// --help is still a usage error, because parsing comes first. A name without a page prints
// nothing, yet the answer is true.
bool printedHelp(const CommandLine& line, const std::string& command) {
  if (!line.has("--help")) return false;
  std::fputs(helpText(command).c_str(), stdout);
  return true;
}

}  // namespace vxcli
