// Control ids of the dialog templates.
#pragma once

#define IDC_PWPROTECT 108
#define IDC_SETPASSWORD 109
#define IDC_PLACEMENT 1006
#define IDC_ORDER 1007
#define IDC_VOLUME 1009

// The password dialogs (templates 2000 to 2002).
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
