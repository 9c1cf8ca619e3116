// Control ids of the INTRO and STATUSDLG templates; included by the resource script, so plain #defines.
#pragma once

#define IDC_STATUS_LINE1 1013
#define IDC_STATUS_LINE2 1014
#define IDC_STATUS_TEXT 1015
#define IDC_PROGRESS_BAR 1016
#define IDC_PROCEED 1018
#define IDC_QUIT 1019
#define IDC_NOTE1 1022
#define IDC_NOTE2 1023
#define IDC_NOTE3 1024
#define IDC_NOTE4 1025
#define IDC_NOTE5 1026
#define IDC_NOTE6 1027
#define IDC_NOTE7 1028

// The progress dialog's private redraw message.
#define WM_PATCH_PROGRESS (WM_USER + 100)
