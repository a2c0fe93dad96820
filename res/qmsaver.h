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
