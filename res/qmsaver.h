// Control ids of the dialog templates.
#pragma once

#define IDC_PWPROTECT 108
#define IDC_SETPASSWORD 109
#define IDC_PLACEMENT 1006
#define IDC_ORDER 1007
#define IDC_VOLUME 1009
