#pragma once
#include <windows.h>

// The folder of a program path, up to and with its last backslash: C:\Games\Demo\game.exe gives
// C:\Games\Demo\ . The path must hold a backslash.
void GameFolderOf(const char* exePath, char (&folder)[MAX_PATH]);
// Starts the game with its folder as the current directory; neither step is checked.
void StartGame(const char* exePath);
