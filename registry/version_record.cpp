#include "registry/version_record.h"

#include <stdio.h>
#include <string.h>

#include "launcher/launcher_state.h"
#include "registry/installation.h"

// Built in; patchkit may stamp another into the launcher's resources, read at start.
double NEW_VERSION_NUMBER = 1.87;

static const char* const RECORD_VALUE_NAMES[] = {"FTP", "EXE"};
static const int RECORD_VALUE_COUNT = sizeof RECORD_VALUE_NAMES / sizeof RECORD_VALUE_NAMES[0];

int FormatVersionKeyPath(char* path, size_t size, const char* productKeyPath, double version) {
  int length = snprintf(path, size, "%s\\%.*f", productKeyPath, CountDecimalPlaces(version), version);
  return length >= 0 && static_cast<size_t>(length) < size;
}

// The whole field goes into the registry: the text, then the zero bytes behind it.
static int StoreField(HKEY key, const char* name, const char (&field)[MAX_PATH + 1]) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(field), sizeof field) == ERROR_SUCCESS;
}

// Everything but the new record goes, including anything an earlier run left inside its subkey.
// A failed removal does not stop the others.
static int ClearAroundRecord(HKEY productKey, HKEY versionKey, const char* versionKeyPath, const char* versionName) {
  int cleared = DeleteValuesExcept(productKey, RECORD_VALUE_NAMES, RECORD_VALUE_COUNT);
  if (!DeleteSubkeysExcept(HKEY_LOCAL_MACHINE, InstallInfo.productKeyPath, productKey, versionName)) {
    cleared = 0;
  }
  if (!DeleteValuesExcept(versionKey, nullptr, 0)) cleared = 0;
  if (!DeleteSubkeysExcept(HKEY_LOCAL_MACHINE, versionKeyPath, versionKey, nullptr)) cleared = 0;
  return cleared;
}

// The new record is written before anything old is removed, so that whatever fails, or wherever the
// process stops, the product key still holds "FTP", "EXE" and a version subkey.
static int RebuildRecord(HKEY productKey, const char* versionKeyPath, const char* versionName) {
  HKEY versionKey;
  if (RegCreateKeyExA(productKey, versionName, 0, const_cast<char*>(EMPTY_TEXT), REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &versionKey, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  int result = StoreField(productKey, "FTP", InstallInfo.ftpValue) &&
               StoreField(productKey, "EXE", InstallInfo.exeValue) &&
               ClearAroundRecord(productKey, versionKey, versionKeyPath, versionName);
  if (RegCloseKey(versionKey) != ERROR_SUCCESS) result = 0;
  return result;
}

int WriteVersionRecord() {
  char versionKeyPath[MAX_PATH + 1];
  if (!FormatVersionKeyPath(versionKeyPath, sizeof versionKeyPath, InstallInfo.productKeyPath, NEW_VERSION_NUMBER)) {
    return 0;
  }
  const char* versionName = versionKeyPath + strlen(InstallInfo.productKeyPath) + 1;
  // Opened, never created: a product key that has gone stays gone.
  HKEY productKey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallInfo.productKeyPath, 0, KEY_ALL_ACCESS, &productKey) != ERROR_SUCCESS) {
    return 0;
  }
  int result = RebuildRecord(productKey, versionKeyPath, versionName);
  RegCloseKey(productKey);
  return result;
}
