// A game installation as the update program looks for it: the product key with a version subkey
// and its values, the App Paths entry, and the game's executable.
#pragma once

#include <string>

namespace e2e {

extern const char kProductKey[];
extern const char kAppPathsKey[];
extern const char kGameFolder[];
extern const char kGameExe[];

struct Installation {
  bool productKey = true;
  bool versionSubkey = true;
  bool appPaths = true;
  bool gameFile = true;
  std::string gameFileBytes = "not really a game";
};

// Removes any earlier installation, then writes the parts asked for.
void install(const Installation& parts);
void uninstall();

// Everything of an installation that the update program may read or change, as text.
std::string describeInstallation();

}  // namespace e2e
