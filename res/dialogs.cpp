// The dialog templates of the program, in dialog units.
#include "res/dialogs.h"

#include "res/qmsaver.h"
#include "win/user/dialog.h"

using qms::win::user::DialogItem;
using qms::win::user::DialogTemplate;
using qms::win::user::registerDialogTemplate;

void RegisterDialogTemplates()
{
    // 2003: the configure dialog.
    registerDialogTemplate(2003, DialogTemplate{
        WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 34, 32, 183, 111,
        "Quellmoor Saver[Movie]の設定", "ＭＳ ゴシック", 10,
        {
            {IDOK, "button", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 142, 6, 35, 14, "&OK"},
            {IDCANCEL, "button", BS_PUSHBUTTON | WS_TABSTOP, 142, 23, 35, 14, "ｷｬﾝｾﾙ"},
            {IDC_ORDER, "combobox", CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 64, 7, 71, 50, ""},
            {IDC_PLACEMENT, "combobox", CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 64, 25, 71, 41, ""},
            {IDC_VOLUME, "scrollbar", SBS_HORZ | WS_TABSTOP, 64, 43, 71, 9, ""},
            {IDC_PWPROTECT, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 21, 71, 97, 10, "パスワードを使用(&R)"},
            {IDC_SETPASSWORD, "button", BS_PUSHBUTTON | WS_TABSTOP, 87, 87, 80, 14, "ﾊﾟｽﾜｰﾄﾞの設定(&S)..."},
            {-1, "button", BS_GROUPBOX, 7, 58, 171, 49, "パスワード オプション"},
            {-1, "static", SS_LEFT | WS_GROUP, 7, 9, 52, 8, "●再生順(&N):"},
            {-1, "static", SS_LEFT | WS_GROUP, 7, 27, 54, 8, "●表示位置(&L):"},
            {-1, "static", SS_LEFT | WS_GROUP, 7, 43, 54, 8, "●音量(&V):"},
        }});
}
