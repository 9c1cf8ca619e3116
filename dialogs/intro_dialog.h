#pragma once
#include <windows.h>

#include "resources/product_block.h"

// The release notes, one per note slot (not constant: see launcher/product_resource.h).
extern char releaseNotes[PRODUCT_NOTE_COUNT][PRODUCT_NOTE_MAX + 1];

INT_PTR CALLBACK IntroDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
