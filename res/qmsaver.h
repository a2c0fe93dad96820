// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resource numbers: dialog templates, control ids, strings,
// the icon and the help context.
#pragma once

// The dialog templates.
#define IDD_CHANGEPASSWORD 2000
#define IDD_GETPASSWORD 2001
#define IDD_INVALIDPASSWORD 2002
#define IDD_CONFIGURE 2003

// The saver's icon.
#define IDI_SAVER 100

// The help topic of the change-password dialog in the help file (IDS_HELPFILE).
#define IDH_CHANGEPASSWORD 9000

// The string table: the names the program stores and finds things by, and
// the texts of the password dialogs.
#define IDS_ISPASSWORD 1000   // "PWProtected"
#define IDS_INIFILE 1001      // "control.ini"
#define IDS_SCREENSAVER 1002  // "Screen Saver"
#define IDS_PASSWORD 1003     // the password key
#define IDS_DIFFERENTPW 1004
#define IDS_CHANGEPW 1005
#define IDS_BADOLDPW 1006
#define IDS_APPNAME 1007      // the settings' section
#define IDS_NOHELPMEMORY 1008
#define IDS_HELPFILE 1009     // "control.hlp"
#define IDS_MODE 1010
#define IDS_SPEED 1011
#define IDS_SEQ 1012          // the playback-order key
#define IDS_LOC 1013          // the placement key
#define IDS_VOLUME 1014       // the volume key
#define IDS_MOVIENO 1015      // "MovieNo"

// The configure dialog (template IDD_CONFIGURE).
#define IDC_PWPROTECT 108
#define IDC_SETPASSWORD 109
#define IDC_PLACEMENT 1006
#define IDC_ORDER 1007
#define IDC_VOLUME 1009

// The password dialogs (templates IDD_CHANGEPASSWORD to IDD_INVALIDPASSWORD).
#define IDC_OLDPWLABEL 100
#define IDC_NEWPWLABEL 101
#define IDC_RETYPEPWLABEL 102
#define IDC_PWLABEL 103
#define IDC_OLDPW 104
#define IDC_NEWPW 105
#define IDC_RETYPEPW 106
#define IDC_PW 107
#define IDC_PWICON 108
#define IDC_PWHELP 109

// String ids of the program's fixed texts, beside the string table's 1000-1015.
// The order list's items, then the placement list's (an item's index is the setting's value).
#define IDS_INORDER 1100
#define IDS_RANDOM 1101
#define IDS_CENTRE 1110
#define IDS_QUARTER 1111
#define IDS_DOUBLE 1112
#define IDS_WHOLESCREEN 1113
// The notice of a settings file that cannot be written, and its reasons.
#define IDS_WRITEFAILED 1120
#define IDS_NOTPERMITTED 1121
#define IDS_DISKFULL 1122
#define IDS_ISFOLDER 1123
#define IDS_NOTLOCKED 1124
#define IDS_NOFOLDER 1125
#define IDS_WRITEERROR 1126
// The notices of a movie toolbox that does not start.
#define IDS_NOTOOLBOX 1130
#define IDS_NOMOVIES 1131
