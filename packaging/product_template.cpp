#include "packaging/product_file.h"

namespace vxpack {

std::string productTemplate() {
  return R"(# The product file of an update .exe: what the launcher it carries knows of your game.
# patchkit package --product FILE (or patchkit build ... --exe OUT --product FILE) stamps these
# values into its copy of the launcher; without --product the launcher's built-in values stay.
#
# One 'key = value' a line; a '#' outside quotes starts a comment, and so does a ';' that begins a
# line. A value is the rest of the line, or a text in double quotes, in which \" is a quote and \\
# a backslash (and # is just a character). The file is UTF-8; the
# launcher gets its texts in Windows-1252, so every character must exist there. Every key below
# is needed, but for those marked optional.

# The exact title of the game's main window: the update waits while such a window is open. Also
# the game's key: HKLM\SOFTWARE\<company>\<title> (at most 100 bytes, no backslash).
title = "Your Game"
# The key under HKLM\SOFTWARE that holds the game's key (at most 100 bytes, no backslash).
company = "Your Company"
# Written back as "FTP" when the game's key has no such value (any text up to 260 bytes).
ftp = ""
# Taken as "EXE" when the game's key has no such value: the name of the game's entry under
# HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths, whose default value is the full path
# of the game's executable. The folder of that executable is the folder the update patches.
app_paths = "YourGame.exe"
# The version the update records: the game's key gets the one subkey of this name. A decimal
# number written as it will be recorded: 1.1, 2.05, 3.0 (not 3; below 100000, up to 4 places).
version = "1.1"

# Warnings of the patch engine about these files (the end of a path, case aside, names the file;
# no name may end another). Optional, every one:
# a warning on core_file ends the update;
core_file = "yourgame.dll"
# on shell_file one known harmless warning (wpt0036 or wpt0015) passes, then it ends the update;
shell_file = "shell.dll"
# on a quiet_file (up to 7 lines) a warning passes silently. On any other file the player is
# asked whether to go on.
quiet_file = "readme.txt"

# The release notes, one paragraph a line, shown in this order in the update's first dialog: 1 to
# 7 lines of at most 400 bytes each. Each of the dialog's seven boxes holds three or four lines of
# about ninety characters; unused boxes stay empty.
note = "The Your Game 1.1 update you are about to install fixes several issues."
note = "Click \"Proceed\" to install the update, or \"Quit\" to not install it."

# Optional: the launcher's icon, an .ico file (relative to this file) with one 32 x 32 image in
# 16 colours, as the launcher's own, so that it fits the launcher's icon in place.
# icon = "yourgame.ico"
)";
}

}  // namespace vxpack
