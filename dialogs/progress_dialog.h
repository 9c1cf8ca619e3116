/*
 * Declares the modeless patch progress dialog, its setters and its window procedure.
 */
#pragma once
#include <windows.h>

void ShowProgressDialog();
void CloseProgressDialog();
void SetProgressPercent(int percent);
void SetProgressText(const char* oemText);
INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
