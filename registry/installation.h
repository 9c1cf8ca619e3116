// Finding the installed game through its product key and its App Paths entry.
#pragma once
#include <windows.h>

struct InstallRecord {
  int productIndex;
  char productKeyPath[MAX_PATH + 1];
  char ftpValue[MAX_PATH + 1];
  char exeValue[MAX_PATH + 1];
  char exePath[MAX_PATH + 1];
  char gameFolder[MAX_PATH + 1];
};
extern InstallRecord InstallInfo;

int FindProductKey();
int LocateInstallation();
