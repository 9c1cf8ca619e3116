/*
 * Builds, removes and describes a game installation in the registry and on disk. install() always
 * clears first and then writes just the parts asked for, so tests don't inherit each other's
 * leftovers. describeInstallation() turns the same places into one text, which tests compare
 * before and after a run.
 */
#include "installation_fixture.h"

#include "driver/driver.h"
#include "tests/support/folder_tree.h"

namespace e2e {

const char kProductKey[] = "SOFTWARE\\Quorvane\\Vantorix";
const char kAppPathsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VX_exe";
const char kGameFolder[] = "C:\\Games\\Vantorix";
const char kGameExe[] = "C:\\Games\\Vantorix\\vantorix.exe";

void uninstall() {
  // Removes the parent of kProductKey, with everything else below it.
  vxdriver::deleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane");
  vxdriver::deleteKeyTree(HKEY_LOCAL_MACHINE, kAppPathsKey);
  DeleteFileA(kGameExe);
}

void install(const Installation& parts) {
  uninstall();
  if (parts.productKey) {
    vxdriver::writeString(HKEY_LOCAL_MACHINE, kProductKey, "FTP", "NYYHNF51");
    vxdriver::writeString(HKEY_LOCAL_MACHINE, kProductKey, "EXE", "VX_exe");
  }
  // Creating the subkey would bring the product key into being as well, so it is skipped when that
  // key is to be missing.
  if (parts.productKey && parts.versionSubkey)
    vxdriver::createKey(HKEY_LOCAL_MACHINE, std::string(kProductKey) + "\\1.00");
  if (parts.appPaths) vxdriver::writeString(HKEY_LOCAL_MACHINE, kAppPathsKey, "", kGameExe);
  if (parts.gameFile) vxtest::writeFile(kGameExe, parts.gameFileBytes);
}

std::string describeInstallation() {
  return "product key:\n" + vxdriver::describeKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorvane") + "App Paths:\n" +
         vxdriver::describeKeyTree(HKEY_LOCAL_MACHINE, kAppPathsKey) + "game folder:\n" +
         vxdriver::describeFolder(kGameFolder) + "temporary folder:\n" +
         vxdriver::describeFolder(vxdriver::temporaryFolder());
}

}  // namespace e2e
