#include "registry/installation.h"

#include <stdio.h>
#include <string.h>

#include "registry/product_tables.h"

InstallRecord InstallInfo;

static const char PRODUCT_KEY_FORMAT[] = "SOFTWARE\\%s\\%s";
static const char APP_PATHS_PREFIX[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Every read stops one byte short of a field, so the field's last byte stays its terminator.
static const DWORD READ_SIZE = MAX_PATH;

int FindProductKey() {
  for (int i = 0; i < PRODUCT_COUNT; ++i) {
    char path[MAX_PATH + 1];
    snprintf(path, sizeof path, PRODUCT_KEY_FORMAT, companyKeyName, productTitles[i]);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      InstallInfo.productIndex = i;
      return 1;
    }
  }
  return 0;
}

// A value that is missing or too long counts as absent. The field is cleared before the default
// goes in because a failed read may have left bytes in it, and the rewrite stores the whole field.
static void ReadValueOrDefault(HKEY key, const char* name, char* field, const char* defaultText) {
  DWORD size = READ_SIZE;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(field), &size) != ERROR_SUCCESS) {
    memset(field, 0, MAX_PATH + 1);
    strcpy(field, defaultText);
  }
}

static int ReadExePath() {
  // The prefix and the whole of exeValue: the path is never cut short.
  char appPathsKey[sizeof APP_PATHS_PREFIX + sizeof InstallInfo.exeValue];
  snprintf(appPathsKey, sizeof appPathsKey, "%s%s", APP_PATHS_PREFIX, InstallInfo.exeValue);
  LONG size = READ_SIZE;
  return RegQueryValueA(HKEY_LOCAL_MACHINE, appPathsKey, InstallInfo.exePath, &size) == ERROR_SUCCESS;
}

static int PathExists(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

static int HasSubkey(HKEY key) {
  char name[MAX_PATH + 1];
  return RegEnumKeyA(key, 0, name, READ_SIZE) == ERROR_SUCCESS;
}

// The folder of the executable; a drive root keeps its backslash so that it still names the root.
static int DeriveGameFolder() {
  strcpy(InstallInfo.gameFolder, InstallInfo.exePath);
  char* lastBackslash = strrchr(InstallInfo.gameFolder, '\\');
  if (lastBackslash == nullptr) return 0;
  if (lastBackslash > InstallInfo.gameFolder && lastBackslash[-1] == ':') {
    lastBackslash[1] = '\0';
  } else {
    lastBackslash[0] = '\0';
  }
  return 1;
}

int LocateInstallation() {
  if (!FindProductKey()) return 0;
  int product = InstallInfo.productIndex;
  snprintf(InstallInfo.productKeyPath, sizeof InstallInfo.productKeyPath, PRODUCT_KEY_FORMAT, companyKeyName,
           productTitles[product]);
  HKEY productKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallInfo.productKeyPath, 0, KEY_ALL_ACCESS, &productKey) != ERROR_SUCCESS) {
    return 0;
  }
  ReadValueOrDefault(productKey, "FTP", InstallInfo.ftpValue, defaultFtpValues[product]);
  ReadValueOrDefault(productKey, "EXE", InstallInfo.exeValue, defaultExeValues[product]);
  int located = ReadExePath() && PathExists(InstallInfo.exePath) && HasSubkey(productKey) && DeriveGameFolder();
  RegCloseKey(productKey);
  return located;
}
