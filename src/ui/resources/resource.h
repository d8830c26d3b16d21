// Numeric IDs of every resource, control, command and string of the program.
// Plain #defines, so that the resource compiler reads this file as well as C++.
#pragma once

// Resources
#define IDD_MAIN 101
#define IDD_ABOUT 104
#define IDD_PROGRESS 112
#define IDR_MAIN_MENU 104
#define IDR_ACCELERATORS 113
#define IDI_APP 102
#define IDR_HAND_CURSOR 111

// Main dialog controls
#define IDC_INPUT 1001
#define IDC_BROWSE 1002
#define IDC_CALCULATE 1003
#define IDC_COMPARE_FIELD 1005
#define IDC_COMPARE 1006
#define IDC_RESULT 1007
#define IDC_SOURCE_LABEL 1013
#define IDC_SOURCE_STRING 1018
#define IDC_SOURCE_FILE 1019
#define IDC_SUBDIRECTORIES 1020
#define IDC_SOURCE_DIRECTORY 1021
#define IDC_RESULT_LABEL 1023

// About dialog controls (its Close button is IDOK)
#define IDC_WEB_LINK 1009
#define IDC_ABOUT_TITLE 1010
#define IDC_MAIL_LINK 1011

// Progress dialog controls (its Cancel button is IDCANCEL)
#define IDC_PROGRESS 1022

// Menu and accelerator commands
#define IDM_EXIT 1000
#define IDM_SELECT_ALL 115
#define IDM_DELETE_ALL 40002
#define IDM_UNDO 40003
#define IDM_ABOUT 40004
#define IDM_CUT 40005
#define IDM_PASTE 40007
#define IDM_COPY 40008
#define IDM_ALWAYS_ON_TOP 40010
#define IDM_SAVE 40021

// Algorithm commands: the keys of the algorithm registry
#define IDM_MD5 40022
#define IDM_CRC32 40023
#define IDM_RIPEMD160 40024
#define IDM_SHA1 40025
#define IDM_SHA384 40026
#define IDM_SHA512 40027
#define IDM_SHA256 40050

// String table
#define IDS_WARNING 1
#define IDS_ALL_FILES 2
#define IDS_NO_HASH 3
#define IDS_MATCH_CAPTION 4
#define IDS_MATCH 5
#define IDS_DIFFER 6
#define IDS_PASTE_TOO_LONG 8
#define IDS_NOT_A_DIRECTORY 14
#define IDS_OF_SUFFIX 15
#define IDS_FILE_NOT_READ 16
#define IDS_NOT_ON_DISK 17
#define IDS_DIALOG_ERROR 18
#define IDS_INPUT_CUT 19
#define IDS_FILE_LEFT_CHANGED 20
